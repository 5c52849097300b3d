header "Name" "Name_1"
SELECT ar.Name, t.Name
FROM artist.data ar JOIN album.data al ON al.ArtistId = ar.ArtistId
JOIN track.data t ON t.AlbumId = al.AlbumId
WHERE ar.Name LIKE 'Ac%' OR ar.Name LIKE 'Ae%'
GROUP BY 1, 2 ORDER BY 1, 2;

header "Name" "Name_1"
SELECT ar.Name, g.Name
FROM artist.data ar JOIN album.data al ON al.ArtistId = ar.ArtistId
JOIN track.data t ON t.AlbumId = al.AlbumId JOIN genre.data g ON g.GenreId = t.GenreId
WHERE ar.Name IN ('Accept', 'AC/DC')
GROUP BY 1, 2 ORDER BY 1, 2;
