header "BillingCountry" "Sum of Total" "Quantity"
SELECT i.BillingCountry, printf('%.15g', round(SUM(i.Total), 2)), l.Quantity
FROM invoice.data i JOIN invline.data l ON l.InvoiceId = i.InvoiceId
GROUP BY 1, 3 ORDER BY 1, 3;

header "BillingCountry" "Sum of Total" "Quantity"
SELECT i.BillingCountry, printf('%.15g', round(SUM(i.Total), 2)), q.Quantity
FROM invoice.data i JOIN (SELECT DISTINCT InvoiceId, Quantity FROM invline.data) q
    ON q.InvoiceId = i.InvoiceId
GROUP BY 1, 3 ORDER BY 1, 3;
