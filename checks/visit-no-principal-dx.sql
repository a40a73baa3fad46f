-- title: การรับบริการที่ไม่มีการวินิจฉัยหลัก
-- explain: การรับบริการในช่วงวันที่ที่เลือกที่ไม่มีรหัสวินิจฉัยประเภท 1 (การวินิจฉัยหลัก) เลย ทั้งที่ไม่ได้บันทึกรหัสวินิจฉัยเลย และที่มีแต่รหัสประเภทอื่น ช่องรหัสวินิจฉัยที่มีแสดงรหัสที่บันทึกไว้พร้อมประเภทในวงเล็บ
-- explain: เปิดการรับบริการตาม VN แล้วบันทึกการวินิจฉัยหลัก หรือเปลี่ยนประเภทของรหัสที่เป็นโรคหลักของครั้งนั้นเป็นประเภท 1
-- key: vn
-- columns: VN, วันที่รับบริการ, เวลา, HN, เลขบัตรประชาชน, ชื่อ-สกุล, รหัสวินิจฉัยที่มี (ประเภท)
SELECT o.vn, o.vstdate, o.vsttime, o.hn, t.cid,
  CONCAT(IFNULL(t.pname, ''), IFNULL(t.fname, ''), ' ', IFNULL(t.lname, '')) AS fullname,
  (SELECT GROUP_CONCAT(CONCAT(IFNULL(x.icd10, ''), ' (', IFNULL(x.diagtype, '-'), ')')
                       ORDER BY x.icd10 SEPARATOR ', ')
   FROM ovstdiag x
   WHERE x.vn = o.vn) AS diagnoses
FROM ovst o
-- an outer join rather than NOT EXISTS, which MariaDB may turn into a slow NOT IN
LEFT JOIN ovstdiag pr ON pr.vn = o.vn AND pr.diagtype = '1'
LEFT JOIN patient t ON t.hn = o.hn
WHERE o.vstdate BETWEEN :startdate AND :enddate
  AND pr.vn IS NULL
ORDER BY o.vstdate, o.vn
