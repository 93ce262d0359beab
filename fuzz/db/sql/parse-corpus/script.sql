EMPTY TABLE a;;EMPTY TABLE b; /* x;y */ SELECT :p, :"q""r", :[s t] FROM 'u;v' -- w
DROP INDEX i