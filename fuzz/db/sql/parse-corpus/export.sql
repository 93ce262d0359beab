EXPORT TABLE harrowmark TO "harrowmark.csv" WITH HEADERS
