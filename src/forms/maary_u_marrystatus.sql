SELECT * from marrystatus
