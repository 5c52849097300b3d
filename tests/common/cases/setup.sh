# Every session runs with a :VELTA: of its own (app/): the build's modules and help table,
# linked, and the catalogue password "Secret". The working directory holds a catalogue of
# two tables, the links row of their pair and the (empty) joins and included-fields tables.
mkdir app
for module in "$APP"/*.so "$APP"/VELTAHLP.DB; do
    ln -s "$module" app/
done
printf 'Secret\n' | "$VELTA" passwd --app app >/dev/null 2>&1

"$(dirname "$VELTA")/table_fixture" "$WORK" "$PRIV" <<'END'
table VLTTBLS.DB TblName:A12 TblDesc:A20
table VLTLINKS.DB TblName1:A12 TblName2:A12 Seq:+ key TblName1 TblName2
table VLTJOINS.DB Seq:I FldLink1:A40 FldLink2:A40 key Seq FldLink1 FldLink2
table ALBUMS.DB AlbumId:I Title:A40 ArtistId:I
table ARTISTS.DB ArtistId:I Name:A40
into VLTTBLS.DB
row ALBUMS.DB Albums
row ARTISTS.DB Artists
into VLTLINKS.DB
row ALBUMS.DB ARTISTS.DB
table :PRIV:__VLTSRC.DB TblName:A12 FldName:A40 FldFilter:A40
END
