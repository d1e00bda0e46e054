#include "base/Random15.h"

#include <pthread.h>

#include <cstdint>

namespace Utility {

namespace {

// The state lives behind a pthread key rather than in a thread_local: Groundwork may reach a process only
// through a library loaded with dlopen, and GCC 12's leak checker crashes at exit on dynamic TLS of such
// libraries. The key's value is the state plus one, so 0 (no value yet) means "never seeded".
pthread_key_t stateKey()
{
    static pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, nullptr);
        return k;
    }();
    return key;
}

unsigned load()
{
    auto v = reinterpret_cast<std::uintptr_t>(pthread_getspecific(stateKey()));
    return v == 0 ? 1u : static_cast<unsigned>(v - 1);
}

void store(unsigned state)
{
    pthread_setspecific(stateKey(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(state) + 1));
}

} // namespace

void SeedRand15(unsigned seed)
{
    store(seed);
}

int Rand15()
{
    unsigned state = load() * 214013u + 2531011u;
    store(state);
    return static_cast<int>((state >> 16) & 0x7fffu);
}

} // namespace Utility
