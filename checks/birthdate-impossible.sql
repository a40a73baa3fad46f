-- title: วันเกิดเป็นไปไม่ได้
-- explain: บุคคลในทะเบียนบุคคลที่วันเกิดเป็นวันในอนาคต (หลังวันนี้ตามนาฬิกาของเครื่องแม่ข่าย) หรือวันเกิดอยู่หลังวันตายที่บันทึกในทะเบียนผู้เสียชีวิต ถ้าบุคคลมีระเบียนการตายหลายระเบียนจะเทียบกับวันตายที่เร็วที่สุด
-- explain: ดูวันเกิดจากบัตรประชาชนหรือสูติบัตร และวันตายจากใบมรณบัตร แล้วแก้วันที่ที่ผิดที่ทะเบียนบุคคลหรือทะเบียนผู้เสียชีวิต และแก้ทะเบียนผู้ป่วยให้ตรงกัน
-- key: person_id
-- columns: รหัสบุคคล, เลขบัตรประชาชน, HN, ชื่อ-สกุล, วันเกิด, วันตาย, ปัญหา, สถานะการจำหน่าย
SELECT p.person_id, p.cid, p.patient_hn,
  CONCAT(IFNULL(p.pname, ''), IFNULL(p.fname, ''), ' ', IFNULL(p.lname, '')) AS fullname,
  p.birthdate, d.death_date,
  CONCAT_WS(', ',
    IF(p.birthdate > CURDATE(), 'วันเกิดเป็นวันในอนาคต', NULL),
    IF(p.birthdate > d.death_date, 'วันเกิดอยู่หลังวันตาย', NULL)) AS problem,
  pd.person_discharge_name
FROM person p
LEFT JOIN (SELECT person_id, MIN(death_date) AS death_date
           FROM person_death
           WHERE YEAR(death_date) > 0
           GROUP BY person_id) d ON d.person_id = p.person_id
LEFT JOIN person_discharge pd ON pd.person_discharge_id = p.person_discharge_id
WHERE p.birthdate > CURDATE() OR p.birthdate > d.death_date
ORDER BY p.person_id
