SELECT Host, AVG(MsRoundTripTime), COUNT(*) FROM log WHERE "Timestamp" >= '2024-03-01' GROUP BY Host HAVING COUNT(*) > 0 ORDER BY 2 DESC LIMIT 3;
INSERT INTO log (Host, MsRoundTripTime) VALUES ('fuzz', 5), ('fuzz', NULL);
INSERT INTO log (Host, MsRoundTripTime) SELECT Host, MsRoundTripTime + 1 FROM log WHERE Host = 'fuzz';
UPDATE log SET MsRoundTripTime = MsRoundTripTime * 2, FromIpAddress = UPPER(Host) WHERE Host LIKE 'f%' AND MsRoundTripTime IS NOT NULL;
SELECT DISTINCT Host FROM log WHERE CAST("Timestamp" AS TIME) >= '22:00' OR RecordID IN (1, 2, 3);
DELETE FROM log WHERE Host = 'fuzz' OR MOD(RecordID, 3) = 0;
INSERT INTO blobs ("Name", "Note", "Data") VALUES ('fuzz', 'a note', 'bytes');
UPDATE blobs SET "Note" = "Note" || '!', "Amount" = "Amount" + 1 WHERE "Day" <= '2026-12-14';
SELECT "Name", LENGTH("Note"), "Ratio" * 2 FROM blobs ORDER BY "Name" DESC;
DELETE FROM blobs WHERE "Name" = 'fuzz';
SELECT TOP 5 RecordID, * FROM log ORDER BY RecordID DESC
