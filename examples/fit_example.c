/*
 * fit_example: fits an exponential distribution with the installed velmora.
 *
 *   fit_example [FILE]
 *
 * Reads the numbers in FILE (white space or commas between them, "#" starting
 * a comment to the end of the line); without FILE it draws 1000 exponential
 * variates of mean 2 from a seeded GSL generator.  Prints the fitted mean b,
 * the sample's log-likelihood and the chi-square per bin of the fit.
 *
 * Build against an installed copy (see the Makefile beside this file):
 *   cc $(pkg-config --cflags velmora) fit_example.c $(pkg-config --libs velmora)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gsl/gsl_rng.h>

#include <velmora.h>

/* Appends v to the growing array *data of *num values. */
static int push(double **data, int *num, int *cap, double v) {
    if (*num == *cap) {
        int ncap = *cap ? 2 * *cap : 256;
        double *p = realloc(*data, (size_t)ncap * sizeof **data);
        if (p == NULL) return 0;
        *data = p;
        *cap = ncap;
    }
    (*data)[(*num)++] = v;
    return 1;
}

/* Reads the numbers of a file (lines of up to 4095 characters); returns 0
 * (after a message) on bad input. */
static int read_file(const char *path, double **data, int *num) {
    FILE *in = fopen(path, "r");
    char line[4096];
    int cap = 0, lineno = 0, ok = 1;
    if (in == NULL) {
        perror(path);
        return 0;
    }
    while (ok && fgets(line, sizeof line, in) != NULL) {
        char *hash = strchr(line, '#');
        char *tok;
        ++lineno;
        if (hash != NULL) *hash = '\0';
        for (tok = strtok(line, " \t\r\n,"); tok != NULL; tok = strtok(NULL, " \t\r\n,")) {
            char *end;
            double v = strtod(tok, &end);
            if (*end != '\0') {
                fprintf(stderr, "%s:%d: not a number: \"%s\"\n", path, lineno, tok);
                ok = 0;
                break;
            }
            if (!push(data, num, &cap, v)) {
                fprintf(stderr, "out of memory\n");
                ok = 0;
                break;
            }
        }
    }
    fclose(in);
    return ok;
}

int main(int argc, char **argv) {
    double *data = NULL;
    int num = 0;
    double b = 0.0, c = 0.0, logL = 0.0, chi;

    if (argc > 2) {
        fprintf(stderr, "usage: %s [FILE]\n", argv[0]);
        return 2;
    }
    if (argc == 2) {
        if (!read_file(argv[1], &data, &num)) {
            free(data);
            return 2;
        }
    } else {
        gsl_rng *r = gsl_rng_alloc(gsl_rng_mt19937);
        int cap = 0, i;
        gsl_rng_set(r, 20261220UL);
        for (i = 0; i < 1000; ++i) {
            if (!push(&data, &num, &cap, exp_dev(2.0, 0.0, r))) {
                fprintf(stderr, "out of memory\n");
                gsl_rng_free(r);
                free(data);
                return 2;
            }
        }
        gsl_rng_free(r);
    }
    if (num == 0) {
        fprintf(stderr, "no numbers in the sample\n");
        free(data);
        return 2;
    }

    chi = exp_fit(data, num, &b, &c, &logL);
    free(data);
    /* The library writes its own notices to the console; start on a fresh line. */
    fflush(stderr);
    if (chi == -1.0) {
        printf("\nexp_fit: the sample is not exponential data (negative values)\n");
        return 1;
    }
    printf("\nn = %d\nb = %.10g\nlogL = %.10g\nchi-square per bin = %.10g\n", num, b, logL, chi);
    return 0;
}
