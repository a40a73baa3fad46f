-- Code tables with the values real clinic databases hold.
INSERT INTO sex (code, name) VALUES ('1','ชาย'),('2','หญิง');
INSERT INTO cancer_sex (cancer_sex_id, cancer_sex_name) VALUES ('1','ชาย'),('2','หญิง');
INSERT INTO person_discharge (person_discharge_id, person_discharge_name) VALUES
  (1,'ตาย'),(2,'ย้าย'),(3,'สาบสูญ'),(9,'ไม่จำหน่าย');
INSERT INTO house_regist_type (house_regist_type_id, house_regist_type_name) VALUES
  (1,'มีชื่ออยู่ตามทะเบียนบ้านในเขตรับผิดชอบและอยู่จริง'),
  (2,'มีชื่ออยู่ตามทะเบียนบ้านในเขตรับผิดชอบแต่ตัวไม่อยู่จริง'),
  (3,'มาอาศัยอยู่ในเขตรับผิดชอบแต่ทะเบียนบ้านอยู่นอกเขตรับผิดชอบ'),
  (4,'ที่อาศัยอยู่นอกเขตรับผิดชอบและเข้ามารับบริการ'),
  (5,'มาอาศัยในเขตรับผิดชอบแต่ไม่ได้อยู่ตามทะเบียนบ้าน');
INSERT INTO labor_status (labor_status_id, labor_status_name) VALUES
  (1,'ยังไม่คลอด'),(2,'คลอดแล้ว'),(3,'แท้ง');
INSERT INTO provider_type (provider_type_code, provider_type_name) VALUES
  ('01','แพทย์'),('02','ทันตแพทย์'),('03','พยาบาลวิชาชีพ'),('04','เจ้าพนักงานสาธารณสุขชุมชน'),
  ('05','นักวิชาการสาธารณสุข'),('06','เจ้าพนักงานทันตสาธารณสุข'),('07','อสม'),
  ('08','บุคลากรแพทย์แผนไทย'),('09','อื่นๆ');
INSERT INTO marrystatus (code, name) VALUES
  ('1','โสด'),('2','คู่'),('3','หม้าย'),('4','หย่า'),('5','แยก'),('6','สมณะ');
INSERT INTO nationality (nationality, name) VALUES ('99','ไทย'),('48','พม่า'),('56','ลาว'),('57','กัมพูชา');
INSERT INTO religion (religion, name) VALUES ('01','พุทธ'),('02','อิสลาม'),('03','คริสต์');
INSERT INTO education (education, name) VALUES
  ('0','ไม่ได้ศึกษา'),('1','ประถมศึกษา'),('2','มัธยมศึกษาตอนต้น'),('3','มัธยมศึกษาตอนปลาย'),('4','ปริญญาตรี');
INSERT INTO occupation (occupation, name) VALUES
  ('000','ไม่มีอาชีพ'),('001','เกษตรกร'),('002','รับจ้างทั่วไป'),('003','ค้าขาย'),('004','รับราชการ'),('005','นักเรียน');
INSERT INTO hospcode (hospcode, name) VALUES
  ('10669','โรงพยาบาลชุมชนตัวอย่าง'),('03754','โรงพยาบาลส่งเสริมสุขภาพตำบลตัวอย่าง'),('10670','โรงพยาบาลจังหวัดตัวอย่าง');
