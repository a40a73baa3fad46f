select cid,pname,fname,lname,sex,birth_date,provider_type_code,start_date from doctor WHERE active="Y"
