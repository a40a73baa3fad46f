-- title: ทะเบียนบุคคลไม่ตรงกับทะเบียนผู้ป่วย
-- explain: บุคคลในทะเบียนบุคคลกับระเบียนผู้ป่วย (HN) ที่บุคคลนั้นเชื่อมไว้ บันทึกเลขบัตรประชาชน เพศ หรือวันเกิดไม่ตรงกัน ถ้าฝั่งหนึ่งว่างแต่อีกฝั่งมีค่าก็นับว่าไม่ตรง (เลขบัตรหรือเพศที่เป็นค่าว่างถือเหมือนไม่ได้บันทึก) ช่องไม่ตรงกันที่บอกว่าต่างกันที่ใดบ้าง
-- explain: ตรวจข้อมูลที่ถูกต้องจากบัตรประชาชน แล้วแก้ทั้งทะเบียนบุคคลและทะเบียนผู้ป่วยให้ตรงกัน ถ้า HN ที่เชื่อมไว้เป็นของคนอื่น ให้เชื่อมบุคคลกับ HN ของตัวเอง
-- key: person_id
-- columns: รหัสบุคคล, HN, ชื่อ-สกุล (ทะเบียนบุคคล), ชื่อ-สกุล (ทะเบียนผู้ป่วย), ไม่ตรงกันที่, เลขบัตร (ทะเบียนบุคคล), เลขบัตร (ทะเบียนผู้ป่วย), เพศ (ทะเบียนบุคคล), เพศ (ทะเบียนผู้ป่วย), วันเกิด (ทะเบียนบุคคล), วันเกิด (ทะเบียนผู้ป่วย)
SELECT p.person_id, p.patient_hn,
  CONCAT(IFNULL(p.pname, ''), IFNULL(p.fname, ''), ' ', IFNULL(p.lname, '')) AS person_name,
  CONCAT(IFNULL(t.pname, ''), IFNULL(t.fname, ''), ' ', IFNULL(t.lname, '')) AS patient_name,
  CONCAT_WS(', ',
    IF(NULLIF(p.cid, '') <=> NULLIF(t.cid, ''), NULL, 'เลขบัตรประชาชน'),
    IF(NULLIF(p.sex, '') <=> NULLIF(t.sex, ''), NULL, 'เพศ'),
    IF(p.birthdate <=> t.birthday, NULL, 'วันเกิด')) AS differs,
  p.cid AS person_cid, t.cid AS patient_cid,
  IFNULL(ps.name, p.sex) AS person_sex, IFNULL(ts.name, t.sex) AS patient_sex,
  p.birthdate, t.birthday
FROM person p
-- an empty HN (or one of blanks, which the collation takes as empty) links to no patient,
-- not to a stray patient row whose hn is empty
JOIN patient t ON t.hn = p.patient_hn AND TRIM(p.patient_hn) <> ''
LEFT JOIN sex ps ON ps.code = p.sex
LEFT JOIN sex ts ON ts.code = t.sex
WHERE NOT (NULLIF(p.cid, '') <=> NULLIF(t.cid, ''))
  OR NOT (NULLIF(p.sex, '') <=> NULLIF(t.sex, ''))
  OR NOT (p.birthdate <=> t.birthday)
ORDER BY p.patient_hn, p.person_id
