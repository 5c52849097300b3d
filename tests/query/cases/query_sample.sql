header "Title" "Name"
SELECT DISTINCT al.Title, ar.Name
FROM album.data al JOIN artist.data ar ON ar.ArtistId = al.ArtistId
WHERE ar.Name = 'AC/DC'
ORDER BY 1, 2;

header "Title" "Name" "Name_1" "Milliseconds"
SELECT DISTINCT al.Title, ar.Name, t.Name, t.Milliseconds
FROM album.data al JOIN artist.data ar ON ar.ArtistId = al.ArtistId
    JOIN track.data t ON t.AlbumId = al.AlbumId
WHERE ar.Name = 'AC/DC' AND t.Milliseconds > 360000
ORDER BY 1, 2, 3, 4;
