-- title: วันเกิดเป็นไปไม่ได้
-- explain: บุคคลในทะเบียนบุคคลที่วันเกิดเป็นวันในอนาคต (หลังวันนี้ตามนาฬิกาของเครื่องแม่ข่าย) หรือวันเกิดอยู่หลังวันตายที่บันทึกในทะเบียนผู้เสียชีวิต ถ้าบุคคลมีระเบียนการตายหลายระเบียนจะเทียบกับวันตายที่เร็วที่สุด วันที่ที่รู้แค่ปีหรือแค่เดือน (เช่น 1995-00-00 หรือ 1995-06-00) เทียบเท่าที่รู้ จึงแสดงเฉพาะเมื่อวันเกิดอยู่หลังวันตายแน่นอน
-- explain: ดูวันเกิดจากบัตรประชาชนหรือสูติบัตร และวันตายจากใบมรณบัตร แล้วแก้วันที่ที่ผิดที่ทะเบียนบุคคลหรือทะเบียนผู้เสียชีวิต และแก้ทะเบียนผู้ป่วยให้ตรงกัน
-- key: person_id
-- columns: รหัสบุคคล, เลขบัตรประชาชน, HN, ชื่อ-สกุล, วันเกิด, วันตาย, ปัญหา, สถานะการจำหน่าย
SELECT p.person_id, p.cid, p.patient_hn,
  CONCAT(IFNULL(p.pname, ''), IFNULL(p.fname, ''), ' ', IFNULL(p.lname, '')) AS fullname,
  p.birthdate,
  (SELECT x.death_date FROM person_death x
   WHERE x.person_id = p.person_id AND x.death_date + 0 >= 10000
   ORDER BY CASE WHEN (x.death_date + 0) DIV 100 % 100 = 0 THEN (x.death_date + 0) DIV 10000 * 10000 + 1231
                 WHEN (x.death_date + 0) % 100 = 0 THEN (x.death_date + 0) + 31
                 ELSE x.death_date + 0 END,
            x.death_date + 0, x.person_death_id
   LIMIT 1) AS death_date,
  CONCAT_WS(', ',
    IF(b.born > CURDATE() + 0, 'วันเกิดเป็นวันในอนาคต', NULL),
    IF(b.born > d.died, 'วันเกิดอยู่หลังวันตาย', NULL)) AS problem,
  pd.person_discharge_name
  -- Dates are compared as numbers (yyyymmdd): a date known only to the year or month
  -- (1995-00-00) stays itself that way under every sql_mode, where as a date it may become
  -- 0000-00-00. A birth date counts from its earliest possible day, a death date up to its
  -- latest, so a person is listed only when the birth is certainly after the death.
FROM (SELECT person_id,
        CASE WHEN (birthdate + 0) DIV 100 % 100 = 0 THEN (birthdate + 0) DIV 10000 * 10000 + 101
             WHEN (birthdate + 0) % 100 = 0 THEN (birthdate + 0) + 1
             ELSE birthdate + 0 END AS born
      FROM person
      WHERE birthdate + 0 >= 10000) b
JOIN person p ON p.person_id = b.person_id
LEFT JOIN (SELECT person_id,
             MIN(CASE WHEN (death_date + 0) DIV 100 % 100 = 0 THEN (death_date + 0) DIV 10000 * 10000 + 1231
                      WHEN (death_date + 0) % 100 = 0 THEN (death_date + 0) + 31
                      ELSE death_date + 0 END) AS died
           FROM person_death
           WHERE death_date + 0 >= 10000
           GROUP BY person_id) d ON d.person_id = b.person_id
LEFT JOIN person_discharge pd ON pd.person_discharge_id = p.person_discharge_id
WHERE b.born > CURDATE() + 0 OR b.born > d.died
ORDER BY p.person_id
