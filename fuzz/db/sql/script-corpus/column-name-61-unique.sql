CREATE TABLE t (ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc VARCHAR(10) UNIQUE);
