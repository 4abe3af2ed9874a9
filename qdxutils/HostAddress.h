// Telling a dotted IPv4 address from a host name, and resolving the latter.
#pragma once

#include <netinet/in.h>

#include <cstdint>

// The statuses keep the values callers test for, whatever this system's errno numbers are.
constexpr int kHostLookupBadArgument = 22;  // EINVAL
constexpr int kHostLookupUnreachable = 65;  // EHOSTUNREACH

// inet_addr's answer: the address in network byte order, or 0xFFFFFFFF.
uint32_t InetToAddr(const char* text);
// 0 success, 22 a null argument, 65 no such host. The record is cleared first.
int LookupHostAddress(const char* host, sockaddr_in* address);
// Writes "a.b.c.d" into text (at least 16 bytes); false and nothing written on failure.
bool ResolveHostToAddrString(const char* host, char* text);
bool ResolveHostToAddr(const char* host, uint32_t* address);
