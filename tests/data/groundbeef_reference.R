#!/usr/bin/Rscript
# Reference figures of R's fitdistrplus for its groundbeef data (serving
# sizes in grams, 254 values): the gamma fit's estimates and standard errors
# (from optim's numeric Hessian) and gofstat's EDF statistics.
# Writes the sample to groundbeef.txt and the figures to standard output as
# "name value" lines; the output is committed as groundbeef_reference.txt.
#   Rscript groundbeef_reference.R > groundbeef_reference.txt
suppressMessages(library(fitdistrplus))
data(groundbeef)
x <- groundbeef$serving
writeLines(format(x, digits = 17, trim = TRUE), "groundbeef.txt")
f <- fitdist(x, "gamma")
g <- gofstat(f)
out <- c(shape = f$estimate[["shape"]], rate = f$estimate[["rate"]],
         se_shape = f$sd[["shape"]], se_rate = f$sd[["rate"]], loglik = f$loglik,
         ks = unname(g$ks), cvm = unname(g$cvm), ad = unname(g$ad))
for (n in names(out)) cat(n, sprintf("%.17g", out[[n]]), "\n")
