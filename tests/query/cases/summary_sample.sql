header "Name" "Count of AlbumId"
SELECT ar.Name, COUNT(DISTINCT al.AlbumId)
FROM artist.data ar JOIN album.data al ON al.ArtistId = ar.ArtistId
GROUP BY 1 ORDER BY 1;

header "BillingCountry" "Sum of Total"
SELECT BillingCountry, printf('%.15g', SUM(Total))
FROM invoice.data
GROUP BY 1 ORDER BY 1;

header "Name" "Average of Milliseconds"
SELECT g.Name, printf('%.15g', AVG(t.Milliseconds))
FROM genre.data g JOIN track.data t ON t.GenreId = g.GenreId
GROUP BY 1 HAVING AVG(t.Milliseconds) > 300000 ORDER BY 1;
