#include "xbase/Cdx.h"

#include <algorithm>

#include "xbase/Error.h"

// Placeholder bodies until the index engine lands; they let the table code link.
namespace xbase {

namespace {
[[noreturn]] void notYet() {
    throw Error(Error::Kind::Usage, "", "Indice composto non ancora disponibile");
}
}  // namespace

struct CdxFile::Impl {};

CdxKeyBuffer::CdxKeyBuffer(int keyLength, CdxKeyKind kind) : keyLength_(keyLength), kind_(kind) {}
void CdxKeyBuffer::reserve(std::size_t entries) {
    data_.reserve(entries * stride());
}
void CdxKeyBuffer::add(std::string_view key, std::uint32_t recno) {
    std::size_t at = data_.size();
    data_.resize(at + stride(), kind_ == CdxKeyKind::Character ? ' ' : 0);
    std::size_t n = std::min<std::size_t>(key.size(), keyLength_);
    std::copy_n(key.data(), n, data_.begin() + at);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&recno), 4, data_.begin() + at + keyLength_);
    ++count_;
}
void CdxKeyBuffer::clear() {
    data_.clear();
    count_ = 0;
}

CdxCursor::CdxCursor(CdxFile* file, int tag) : file_(file), tag_(tag) {}
bool CdxCursor::first() {
    notYet();
}
bool CdxCursor::last() {
    notYet();
}
bool CdxCursor::next() {
    notYet();
}
bool CdxCursor::prev() {
    notYet();
}
CdxCursor::Seek CdxCursor::seek(std::string_view, bool) {
    notYet();
}
bool CdxCursor::goTo(std::string_view, std::uint32_t) {
    notYet();
}
std::string_view CdxCursor::key() const {
    return state_ == State::OnEntry ? key_ : std::string_view();
}

CdxFile::CdxFile() = default;
CdxFile::~CdxFile() = default;
void CdxFile::open(const std::string&, bool) {
    notYet();
}
void CdxFile::create(const std::string&) {
    notYet();
}
void CdxFile::close() {}
bool CdxFile::isOpen() const {
    return false;
}
bool CdxFile::writable() const {
    return false;
}
File& CdxFile::file() {
    notYet();
}
const std::string& CdxFile::path() const {
    notYet();
}
int CdxFile::tagCount() const {
    return 0;
}
const CdxTagInfo& CdxFile::tagInfo(int) const {
    notYet();
}
int CdxFile::tagNumber(std::string_view) const {
    return 0;
}
void CdxFile::setKeyKind(int, CdxKeyKind) {}
CdxKeyKind CdxFile::keyKind(int) const {
    return CdxKeyKind::Character;
}
int CdxFile::addTag(const std::string&, const std::string&, const std::string&, bool, bool, int,
                    CdxKeyKind, const CdxKeyBuffer&) {
    notYet();
}
bool CdxFile::insert(int, std::string_view, std::uint32_t) {
    notYet();
}
bool CdxFile::remove(int, std::string_view, std::uint32_t) {
    notYet();
}
void CdxFile::revalidate() {}
void CdxFile::flush() {}
std::uint32_t CdxFile::version() const {
    return 0;
}
void CdxFile::verify() {}

}  // namespace xbase
