/*
 * Packs polygons into a "POLD" block in memory and can store such a block as an archive member on
 * disk. AddPolygon has the exporter encode each polygon and keeps the bytes in call order; Write
 * then lays out header, tables and records from the public fields and that list. Pen and fill
 * indices are recorded as given, so the caller must fill the tables to match them.
 */
#include "KvVector/KvPolylineBlockWriter.h"

#include <cstring>

#include <cstdio>

#include "KvFile2/KvCompiledFile.h"
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvWin32File.h"
#include "KvVector/KvPolygonExporter.h"

namespace {

void Put32(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void Put16(std::vector<BYTE>& out, SHORT v)
{
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(static_cast<WORD>(v) >> 8));
}

}  // namespace

bool KvPolylineBlockWriter::AddPolygon(const KvInterfacePtr<IKvPolygon>& polygon, SHORT pen, SHORT fill, float dx,
                                       float dy)
{
    KvInterfacePtr<KvPolygonExporter> exporter(new KvPolygonExporter);
    KvInterfacePtr<IKvPolygon> p = polygon;
    // Offsets go into the record as 16.16 fixed point: 1.5 becomes 98304.
    const KvPoint offset(static_cast<LONG>(dx * 65536.0f), static_cast<LONG>(dy * 65536.0f));
    const BYTE* record = exporter->ExportPolygon(p, pen, fill, offset);
    if (!record)
        return false;
    DWORD length;
    // A record starts with its own length, counted from its first byte, so that number bounds the
    // copy.
    std::memcpy(&length, record, 4);
    m_records.emplace_back(record, record + length);
    return true;
}

std::vector<BYTE> KvPolylineBlockWriter::Write() const
{
    std::vector<BYTE> out;
    Put32(out, kPolylineBlockMagic);
    Put32(out, 0x101);
    Put32(out, 0);  // total size, patched below
    Put16(out, originX);
    Put16(out, originY);
    Put32(out, 0);
    Put32(out, static_cast<DWORD>(m_records.size()));
    Put32(out, static_cast<DWORD>(pens.size()));
    Put32(out, static_cast<DWORD>(fills.size()));
    for (const KvPolylinePenEntry& p : pens) {
        const BYTE e[7] = {p.width, GetRValue(p.colour), GetGValue(p.colour), GetBValue(p.colour),
                           p.joinKind,  p.joinExtent,       p.opacity};
        out.insert(out.end(), e, e + 7);
    }
    for (const KvPolylineFillEntry& f : fills) {
        const BYTE e[4] = {GetRValue(f.colour), GetGValue(f.colour), GetBValue(f.colour), f.opacity};
        out.insert(out.end(), e, e + 4);
    }
    for (const std::vector<BYTE>& r : m_records)
        out.insert(out.end(), r.begin(), r.end());
    const DWORD total = static_cast<DWORD>(out.size());
    // The total is known only once the records are in: one fill and one 60-byte record give 32 + 4
    // + 60 = 96, stored at offset 8.
    std::memcpy(out.data() + 8, &total, 4);
    return out;
}

bool KvSavePolylineArchive(const std::string& path, const std::vector<BYTE>& block, DWORD member, DWORD typeTag)
{
    const std::string data = path + ".data";
    bool saved = false;
    try {
        KvInterfacePtr<KvWin32File> file(new KvWin32File(data.c_str()));
        KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, 0, typeTag));
        if (archive->Open(true, true)) {
            archive->OpenMember(&member, 4, true, false, false);
            archive->Write(block.data(), static_cast<DWORD>(block.size()));
            archive->CloseMember();
            archive->Close();
            saved = !archive->HasWriteFailed() && archive->Save(path.c_str(), data.c_str(), nullptr, nullptr);
        }
    } catch (const KvFileException&) {
        saved = false;
    }
    // Both holders have gone out of scope by now, and the working file is removed whether the save
    // succeeded or not.
    std::remove(data.c_str());
    return saved;
}

// Uses no pen and a default fill entry as index 0; a shape that cannot be recorded gives an empty
// vector, not a block without polygons.
std::vector<BYTE> KvShapeBlock(const KvInterfacePtr<IKvPolygon>& shape)
{
    KvPolylineBlockWriter writer;
    writer.fills.push_back(KvPolylineFillEntry());
    if (!writer.AddPolygon(shape, -1, 0))
        return std::vector<BYTE>();
    return writer.Write();
}
