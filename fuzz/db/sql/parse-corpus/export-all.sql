EXPORT TABLE IF EXISTS t EXCLUSIVE TO [/tmp/out.txt] DELIMITER #9 WITH HEADERS COLUMNS (a, "b c") DATE 'dd.mm.yyyy' TIME 'hh:mm' DECIMAL (',');
-- done
