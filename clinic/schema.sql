-- The clinic tables and columns the checks read, as real installations declare them.
CREATE TABLE person (
  person_id int(11) NOT NULL,
  house_id int(11) DEFAULT NULL,
  village_id int(11) DEFAULT NULL,
  patient_hn varchar(9) DEFAULT NULL,
  cid varchar(13) DEFAULT NULL,
  pname varchar(25) DEFAULT NULL,
  fname varchar(50) DEFAULT NULL,
  lname varchar(50) DEFAULT NULL,
  sex char(1) DEFAULT NULL,
  birthdate date DEFAULT NULL,
  marrystatus char(1) DEFAULT NULL,
  education char(1) DEFAULT NULL,
  citizenship varchar(3) DEFAULT NULL,
  nationality varchar(3) DEFAULT NULL,
  religion char(2) DEFAULT NULL,
  occupation varchar(4) DEFAULT NULL,
  has_house_regist char(1) DEFAULT NULL,
  house_regist_type_id int(11) DEFAULT NULL,
  person_discharge_id int(11) DEFAULT NULL,
  person_labor_type_id int(11) DEFAULT NULL,
  death char(1) DEFAULT NULL,
  PRIMARY KEY (person_id),
  KEY ix_person_cid (cid),
  KEY ix_person_house (house_id),
  KEY ix_person_village (village_id),
  KEY ix_person_hn (patient_hn),
  KEY ix_person_death (death)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE person_death (
  person_death_id int(11) NOT NULL AUTO_INCREMENT,
  person_id int(11) DEFAULT NULL,
  death_diag_1 varchar(6) DEFAULT NULL,
  death_date date DEFAULT NULL,
  PRIMARY KEY (person_death_id),
  KEY ix_person_death_person (person_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE person_anc (
  person_anc_id int(11) NOT NULL AUTO_INCREMENT,
  person_id int(11) DEFAULT NULL,
  labor_date date DEFAULT NULL,
  labor_status_id int(11) DEFAULT NULL,
  current_preg_age int(11) DEFAULT NULL,
  labour_hospcode char(5) DEFAULT NULL,
  discharge char(1) DEFAULT NULL,
  PRIMARY KEY (person_anc_id),
  KEY ix_person_anc_person (person_id),
  KEY ix_person_anc_discharge (discharge)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE village_student (
  village_student_id int(11) NOT NULL AUTO_INCREMENT,
  person_id int(11) DEFAULT NULL,
  village_school_class_id int(11) DEFAULT NULL,
  discharge char(1) DEFAULT NULL,
  PRIMARY KEY (village_student_id),
  KEY ix_village_student_person (person_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE patient (
  hn varchar(9) NOT NULL,
  cid varchar(13) DEFAULT NULL,
  pname varchar(15) DEFAULT NULL,
  fname varchar(30) DEFAULT NULL,
  lname varchar(30) DEFAULT NULL,
  sex char(1) DEFAULT NULL,
  birthday date DEFAULT NULL,
  addrpart varchar(50) DEFAULT NULL,
  moopart varchar(3) DEFAULT NULL,
  type_area char(1) DEFAULT NULL,
  death char(1) DEFAULT NULL,
  deathday date DEFAULT NULL,
  UNIQUE KEY ux_patient_hn (hn),
  KEY ix_patient_cid (cid)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE ovst (
  vn varchar(13) NOT NULL,
  hn varchar(9) DEFAULT NULL,
  vstdate date DEFAULT NULL,
  vsttime time DEFAULT NULL,
  UNIQUE KEY ux_ovst_vn (vn),
  KEY ix_ovst_hn (hn),
  KEY ix_ovst_vstdate (vstdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE dtmain (
  dtmain_id int(11) NOT NULL AUTO_INCREMENT,
  vn varchar(13) DEFAULT NULL,
  hn varchar(9) DEFAULT NULL,
  icd9 varchar(9) DEFAULT NULL,
  vstdate date DEFAULT NULL,
  PRIMARY KEY (dtmain_id),
  KEY ix_dtmain_vn (vn),
  KEY ix_dtmain_hn (hn),
  KEY ix_dtmain_vstdate (vstdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE vn_stat (
  vn varchar(13) NOT NULL,
  hn varchar(9) DEFAULT NULL,
  cid varchar(13) DEFAULT NULL,
  vstdate date DEFAULT NULL,
  PRIMARY KEY (vn),
  KEY ix_vn_stat_cid (cid),
  KEY ix_vn_stat_vstdate (vstdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE ovstdiag (
  ovst_diag_id int(11) NOT NULL AUTO_INCREMENT,
  vn varchar(13) DEFAULT NULL,
  hn varchar(9) DEFAULT NULL,
  vstdate date DEFAULT NULL,
  vsttime time DEFAULT NULL,
  icd10 varchar(9) DEFAULT NULL,
  diagtype varchar(2) DEFAULT NULL,
  PRIMARY KEY (ovst_diag_id),
  UNIQUE KEY ux_ovstdiag_vn_icd10 (vn, icd10),
  KEY ix_ovstdiag_hn (hn),
  KEY ix_ovstdiag_vstdate (vstdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE doctor (
  code varchar(15) NOT NULL,
  cid varchar(17) DEFAULT NULL,
  pname varchar(50) DEFAULT NULL,
  fname varchar(50) DEFAULT NULL,
  lname varchar(50) DEFAULT NULL,
  sex char(1) DEFAULT NULL,
  birth_date date DEFAULT NULL,
  provider_type_code varchar(2) DEFAULT NULL,
  start_date date DEFAULT NULL,
  active char(1) DEFAULT NULL,
  PRIMARY KEY (code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE sex (
  code char(1) NOT NULL,
  name varchar(10) DEFAULT NULL,
  PRIMARY KEY (code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE cancer_sex (
  cancer_sex_id char(1) NOT NULL,
  cancer_sex_name varchar(50) DEFAULT NULL,
  PRIMARY KEY (cancer_sex_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE marrystatus (
  code char(1) NOT NULL,
  name varchar(20) DEFAULT NULL,
  PRIMARY KEY (code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE nationality (
  nationality char(3) NOT NULL,
  name varchar(50) DEFAULT NULL,
  PRIMARY KEY (nationality)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE religion (
  religion char(2) NOT NULL,
  name varchar(40) DEFAULT NULL,
  PRIMARY KEY (religion)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE occupation (
  occupation varchar(4) NOT NULL,
  name varchar(50) DEFAULT NULL,
  PRIMARY KEY (occupation)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE education (
  education char(1) NOT NULL,
  name varchar(50) DEFAULT NULL,
  PRIMARY KEY (education)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE house_regist_type (
  house_regist_type_id int(11) NOT NULL,
  house_regist_type_name varchar(100) DEFAULT NULL,
  PRIMARY KEY (house_regist_type_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE person_discharge (
  person_discharge_id int(11) NOT NULL,
  person_discharge_name varchar(100) DEFAULT NULL,
  PRIMARY KEY (person_discharge_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE labor_status (
  labor_status_id int(11) NOT NULL,
  labor_status_name varchar(100) DEFAULT NULL,
  PRIMARY KEY (labor_status_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE provider_type (
  provider_type_code varchar(2) NOT NULL,
  provider_type_name varchar(100) DEFAULT NULL,
  PRIMARY KEY (provider_type_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE hospcode (
  hospcode varchar(5) NOT NULL,
  name varchar(100) DEFAULT NULL,
  PRIMARY KEY (hospcode)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE house (
  house_id int(11) NOT NULL,
  address varchar(150) DEFAULT NULL,
  PRIMARY KEY (house_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE village (
  village_id int(11) NOT NULL,
  village_moo varchar(10) DEFAULT NULL,
  address_id varchar(6) DEFAULT NULL,
  PRIMARY KEY (village_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;

CREATE TABLE thaiaddress (
  addressid varchar(6) NOT NULL,
  full_name varchar(250) DEFAULT NULL,
  PRIMARY KEY (addressid)
) ENGINE=InnoDB DEFAULT CHARSET=tis620 COLLATE=tis620_thai_ci;
