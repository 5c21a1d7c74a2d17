// Carries the test binaries' shared precompiled headers.
