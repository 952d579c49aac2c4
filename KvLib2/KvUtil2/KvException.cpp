/*
 * Formats an exception's code or source position into a bounded buffer and traces it through "%s",
 * so a percent sign in a file name stays text.
 */
#include "KvUtil2/KvException.h"

#include "KvUtil2/KvTrace.h"

#include <cstdio>

void KvSEException::Report()
{
    char text[1024];
    snprintf(text, sizeof text, "Structured exception : %x", (unsigned)m_code);
    KvTraceMessage("%s", text);
}

void KvAssertException::Report()
{
    char text[1024];
    snprintf(text, sizeof text, "%s(%d)", m_file ? m_file : "", (int)m_line);
    KvTraceMessage("%s", text);
}

void KvThrowSEException(DWORD code) { throw new KvSEException(code); }
