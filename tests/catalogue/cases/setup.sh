# Every session starts from the three working tables the main form creates, empty.
"$(dirname "$VELTA")/table_fixture" "$WORK" <<'END'
table VLTTBLS.DB TblName:A12 TblDesc:A20
table VLTLINKS.DB TblName1:A12 TblName2:A12 Seq:+ key TblName1 TblName2
table VLTJOINS.DB Seq:I FldLink1:A40 FldLink2:A40 key Seq FldLink1 FldLink2
END
