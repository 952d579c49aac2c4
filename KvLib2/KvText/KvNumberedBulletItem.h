// A bullet that shows its paragraph's number: decimal, ordinal suffixes, roman numerals,
// letters, number words or ordinal words, between a prefix and a suffix.
#pragma once

#include <string>

#include "KvText/KvBulletItem.h"

class KvNumberedBulletItem : public KvBulletItem, public virtual IKvNumberedBulletItem {
public:
    KvNumberedBulletItem();

    // The number written in a style (0 to 7); empty for any other style.
    static std::string FormatNumber(int style, int number);

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvNumberedBulletItem
    void SetFormat(int style, const char* prefix, const char* suffix) override;
    void SetNumber(int number) override;

    int GetStyle() const { return m_style; }

private:
    int m_style;
    // Prefix and suffix are kept apart and joined around the number text whole: no length
    // limit, and a percent sign in either is only a character.
    std::string m_prefix;
    std::string m_suffix;
};
