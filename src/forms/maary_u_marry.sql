SELECT * from person WHERE pname like "%พระ%" and marrystatus<>"6"
