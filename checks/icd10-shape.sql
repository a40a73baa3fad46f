-- title: รหัส ICD-10 ผิดรูปแบบ
-- explain: รหัสวินิจฉัยของการรับบริการในช่วงวันที่ที่เลือกที่ไม่อยู่ในรูปแบบที่ระบบเก็บรหัส ICD-10 คือ อักษรภาษาอังกฤษตัวพิมพ์ใหญ่ 1 ตัว ตามด้วยตัวเลข 2 หลัก และต่อท้ายได้อีกไม่เกิน 2 ตัวที่เป็นตัวเลขหรืออักษรตัวพิมพ์ใหญ่ โดยไม่มีจุด เช่น I10 J069 S0100 รายการนี้จึงรวมรหัสที่มีจุด ใช้ตัวพิมพ์เล็ก มีช่องว่าง ยาวหรือสั้นเกินไป และรหัสที่ว่างเปล่า
-- explain: เปิดการรับบริการตาม VN แล้วแก้รหัสให้ถูกต้อง (ตัดจุดและช่องว่างออก ใช้ตัวพิมพ์ใหญ่) หรือเลือกรหัสใหม่จากรายการรหัสโรค
-- key: ovst_diag_id
-- columns: ลำดับระเบียนวินิจฉัย, VN, วันที่รับบริการ, HN, ชื่อ-สกุล, รหัสที่บันทึก, ประเภทการวินิจฉัย, ปัญหา
SELECT x.ovst_diag_id, x.vn, x.vstdate, x.hn,
  CONCAT(IFNULL(t.pname, ''), IFNULL(t.fname, ''), ' ', IFNULL(t.lname, '')) AS fullname,
  x.icd10, x.diagtype,
  CASE
    WHEN x.icd10 IS NULL OR x.icd10 = '' THEN 'ไม่ได้บันทึกรหัส'
    WHEN LOCATE('.', x.icd10) > 0 THEN 'มีจุด'
    WHEN x.icd10 REGEXP '[[:space:]]' THEN 'มีช่องว่าง'
    WHEN x.icd10 REGEXP '^[A-Za-z][0-9]{2}[A-Za-z0-9]{0,2}$' THEN 'ตัวพิมพ์เล็ก'
    ELSE 'ไม่ใช่รูปแบบรหัส ICD-10'
  END AS problem
FROM ovstdiag x
LEFT JOIN patient t ON t.hn = x.hn
WHERE x.vstdate BETWEEN :startdate AND :enddate
  AND (x.icd10 IS NULL
    OR NOT (x.icd10 REGEXP '^[A-Za-z][0-9]{2}[A-Za-z0-9]{0,2}$')
    -- the server's $ also matches before a final line feed: any other character is out
    OR x.icd10 REGEXP '[^A-Za-z0-9]'
    -- the collation ignores case, so upper case is compared as bytes
    OR CAST(x.icd10 AS BINARY) <> CAST(UPPER(x.icd10) AS BINARY))
ORDER BY x.vstdate, x.vn, x.ovst_diag_id
