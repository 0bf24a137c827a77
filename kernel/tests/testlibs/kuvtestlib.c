/* A small library for the loading tests; each build of it answers its own id. */
__attribute__((visibility("default"))) int kuvTestLibraryId(void)
{
    return KUV_TESTLIB_ID;
}
