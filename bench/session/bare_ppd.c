/* The floor of the session comparison in C: opens the PPD named by the one argument and marks its defaults. */
#include <cups/ppd.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: bare_ppd_c FILE.ppd\n");
        return 2;
    }
    ppd_file_t* ppd = ppdOpenFile(argv[1]);
    if (!ppd) {
        fprintf(stderr, "bare_ppd_c: cannot open %s\n", argv[1]);
        return 1;
    }
    ppdMarkDefaults(ppd);
    ppdClose(ppd);
    return 0;
}
