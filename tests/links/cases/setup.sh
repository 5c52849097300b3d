# Four catalogued tables and the links rows of their pairs, as the links rebuild leaves
# them, with three rows no rebuild writes: a pair stored the other way round (beside its
# sorted row), one stored the other way round alone, and one naming a missing table.
# Seq follows the order of the rows below.
"$(dirname "$VELTA")/catalogue_fixture" "$WORK" <<'END'
table ALBUM.DB AlbumId:I Title:A40 ArtistId:I
row 1 "For Those About To Rock" 1
table ARTIST.DB ArtistId:I Name:A40
row 1 AC/DC
table GENRE.DB GenreId:I Name:A20
row 1 Rock
table TRACK.DB TrackId:I Name:A40 AlbumId:I GenreId:I Composer:A40
row 1 "For Those About To Rock" 1 1 "Angus Young"
table VLTLINKS.DB TblName1:A12 TblName2:A12 Seq:+ key TblName1 TblName2
row ALBUM.DB ARTIST.DB
row ALBUM.DB TRACK.DB
row ARTIST.DB TRACK.DB
row TRACK.DB ARTIST.DB
row ALBUM.DB PLAYLIST.DB
row TRACK.DB GENRE.DB
table VLTJOINS.DB Seq:I FldLink1:A40 FldLink2:A40 key Seq FldLink1 FldLink2
row 1 ArtistId ArtistId
row 2 AlbumId AlbumId
row 2 Title Name
row 3 Name Composer
row 9 Orphan1 Orphan2
END
