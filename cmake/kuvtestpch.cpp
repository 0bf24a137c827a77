// The test programs' shared precompiled header is built with this empty program.
int main() { return 0; }
