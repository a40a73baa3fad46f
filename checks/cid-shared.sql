-- title: เลขบัตรประชาชนซ้ำกันในทะเบียนบุคคล
-- explain: เลขบัตรประชาชนเดียวกันที่บันทึกให้บุคคลมากกว่าหนึ่งระเบียนที่ยังไม่จำหน่าย (สถานะการจำหน่าย 9 ไม่จำหน่าย) แสดงทุกระเบียนที่ใช้เลขนั้น เรียงตามเลขบัตร มักเกิดจากลงทะเบียนคนเดิมซ้ำ หรือพิมพ์เลขของอีกคนลงไป
-- explain: ถ้าเป็นคนเดียวกัน ให้เหลือระเบียนที่ถูกต้องไว้ระเบียนเดียว แล้วจำหน่ายระเบียนที่ซ้ำ ถ้าเป็นคนละคน ให้แก้เลขบัตรของคนที่ผิดตามบัตรประชาชน ที่ทะเบียนบุคคลและทะเบียนผู้ป่วย
-- key: person_id
-- columns: เลขบัตรประชาชน, จำนวนระเบียนที่ใช้เลขนี้, รหัสบุคคล, HN, ชื่อ-สกุล, เพศ, วันเกิด, ที่อยู่, สถานะการอยู่อาศัย
SELECT p.cid, s.persons, p.person_id, p.patient_hn,
  CONCAT(IFNULL(p.pname, ''), IFNULL(p.fname, ''), ' ', IFNULL(p.lname, '')) AS fullname,
  sx.name AS sexname, p.birthdate,
  CONCAT_WS(' ', h.address, CONCAT('ม.', v.village_moo)) AS address,
  rt.house_regist_type_name
FROM (SELECT cid, COUNT(*) AS persons
      FROM person
      WHERE person_discharge_id = 9 AND cid <> ''
      GROUP BY cid
      HAVING COUNT(*) > 1) s
JOIN person p ON p.cid = s.cid AND p.person_discharge_id = 9
LEFT JOIN sex sx ON sx.code = p.sex
LEFT JOIN house h ON h.house_id = p.house_id
LEFT JOIN village v ON v.village_id = p.village_id
LEFT JOIN house_regist_type rt ON rt.house_regist_type_id = p.house_regist_type_id
ORDER BY p.cid, p.person_id
