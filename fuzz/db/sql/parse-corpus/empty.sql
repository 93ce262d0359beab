EMPTY TABLE IF EXISTS "harrowmark"
