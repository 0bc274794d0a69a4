#pragma once

// The program's one blocking pause.
class ThreadSleep
{
public:
    // Blocks the calling thread for the given number of milliseconds.
    static void msleep(unsigned long milliseconds);

private:
    ThreadSleep() = delete;
};
