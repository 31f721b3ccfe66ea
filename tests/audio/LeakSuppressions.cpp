// SDL's audio start-up asks the system bus for a real-time audio thread;
// libdbus keeps that connection's buffers until the process ends, which the
// leak checker would report against every test that opens a sound device.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
