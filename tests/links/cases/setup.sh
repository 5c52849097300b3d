# Four catalogued tables and the links rows of their pairs as the links rebuild leaves
# them, with three rows no rebuild writes: a pair stored the other way round (beside its
# sorted row), one stored the other way round alone, and one naming a missing table.
# Join rows for three pairs, and one left behind by a pair that is gone (Seq 9).
cd "$HERE/../fixtures"
"$VELTA" import ALBUM.csv ARTIST.csv GENRE.csv TRACK.csv VLTLINKS.csv VLTJOINS.csv \
    --work "$WORK" >/dev/null
