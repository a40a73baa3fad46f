-- title: เลขบัตรประชาชนคนไทยผิดรูปแบบหรือหลักตรวจสอบไม่ตรง
-- explain: บุคคลสัญชาติไทยในทะเบียนบุคคล (ทุกสถานะการจำหน่าย) ที่ไม่ได้บันทึกเลขบัตรประชาชน หรือเลขที่บันทึกไม่ใช่ตัวเลข 13 หลัก หรือหลักที่ 13 ไม่ตรงกับหลักตรวจสอบที่คำนวณจาก 12 หลักแรก ซึ่งมักเกิดจากพิมพ์ตัวเลขผิดหรือสลับหลัก
-- explain: แก้ไขที่ทะเบียนบุคคล โดยดูเลขจากบัตรประชาชนหรือทะเบียนบ้านแล้วบันทึกใหม่ทั้ง 13 หลัก (ไม่ใช่แก้เฉพาะหลักสุดท้าย เพราะหลักที่ผิดอาจเป็นหลักอื่น) แล้วแก้ทะเบียนผู้ป่วยของคนนั้นให้ตรงกัน
-- key: person_id
-- columns: รหัสบุคคล, เลขบัตรประชาชน, ชื่อ-สกุล, วันเกิด, HN, สถานะการจำหน่าย, ปัญหา
SELECT p.person_id, p.cid,
  CONCAT(IFNULL(p.pname, ''), IFNULL(p.fname, ''), ' ', IFNULL(p.lname, '')) AS fullname,
  p.birthdate, p.patient_hn, pd.person_discharge_name,
  CASE
    WHEN p.cid IS NULL OR p.cid = '' THEN 'ไม่ได้บันทึกเลขบัตร'
    WHEN NOT (p.cid REGEXP '^[0-9]{13}$') THEN 'ไม่ใช่ตัวเลข 13 หลัก'
    ELSE 'หลักที่ 13 ไม่ตรงกับหลักตรวจสอบ'
  END AS problem
FROM person p
LEFT JOIN person_discharge pd ON pd.person_discharge_id = p.person_discharge_id
WHERE p.nationality = '99'
  AND (p.cid IS NULL
    OR NOT (p.cid REGEXP '^[0-9]{13}$')
    -- digits 1..12 weighted 13 down to 2; the 13th is (11 - sum mod 11) mod 10
    OR (11 - (13 * SUBSTRING(p.cid, 1, 1) + 12 * SUBSTRING(p.cid, 2, 1) + 11 * SUBSTRING(p.cid, 3, 1)
      + 10 * SUBSTRING(p.cid, 4, 1) + 9 * SUBSTRING(p.cid, 5, 1) + 8 * SUBSTRING(p.cid, 6, 1)
      + 7 * SUBSTRING(p.cid, 7, 1) + 6 * SUBSTRING(p.cid, 8, 1) + 5 * SUBSTRING(p.cid, 9, 1)
      + 4 * SUBSTRING(p.cid, 10, 1) + 3 * SUBSTRING(p.cid, 11, 1) + 2 * SUBSTRING(p.cid, 12, 1)) % 11) % 10
      <> SUBSTRING(p.cid, 13, 1))
ORDER BY p.person_id
