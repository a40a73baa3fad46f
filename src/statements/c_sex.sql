select * from cancer_sex
