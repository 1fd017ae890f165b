/*
 * Implements a nullable text, objects compared through virtual calls, and two containers. A text's
 * state is its recorded length together with its buffer; construction, copy and move change both,
 * so that length -1 goes with an empty buffer and the getters can test IsNull before touching the
 * data. GPSSet holds raw pointers and leaves equality to the objects, so a lookup follows the
 * dynamic type of whichever side is asked.
 */
#include "gps/gps_string.h"

#include <cstring>
#include <functional>
#include <utility>

namespace {

const char kEmptyText[] = "";

}  // namespace

GPSString::GPSString() = default;

GPSString::GPSString(const char* text) {
  if (text == nullptr || text[0] == '\0') return;  // null
  const size_t length = std::strlen(text);
  m_nLength = static_cast<int>(length);
  // The range takes in the closing zero, which lets strlen and strcmp run on GetText.
  m_buf.assign(text, text + length + 1);
}

GPSString::GPSString(const char* text, int count) {
  if (count <= 0) return;  // null
  m_nLength = count;
  // Count 4 with text "AB" records length 4 and stores A, B and three zeros; the extra byte ends a
  // text that fills its field.
  m_buf.assign(static_cast<size_t>(count) + 1, '\0');
  if (text == nullptr) return;
  // At most count characters, stopping at the first zero byte; the rest of
  // the buffer stays zero so the recorded length keeps the field width.
  for (int i = 0; i < count && text[i] != '\0'; ++i) m_buf[static_cast<size_t>(i)] = text[i];
}

GPSString::GPSString(const GPSString& other) = default;

GPSString& GPSString::operator=(const GPSString& other) {
  if (this != &other) {
    m_nLength = other.m_nLength;
    m_buf = other.m_buf;
  }
  return *this;
}

GPSString::GPSString(GPSString&& other) noexcept
    : m_nLength(other.m_nLength), m_buf(std::move(other.m_buf)) {
  // A moved vector gives up its bytes but a moved int keeps its value, so the source is made null
  // by hand.
  other.m_nLength = -1;
  other.m_buf.clear();
}

GPSString& GPSString::operator=(GPSString&& other) noexcept {
  if (this != &other) {
    m_nLength = other.m_nLength;
    m_buf = std::move(other.m_buf);
    other.m_nLength = -1;
    other.m_buf.clear();
  }
  return *this;
}

const char* GPSString::GetText() const {
  return IsNull() ? kEmptyText : m_buf.data();
}

char* GPSString::GetBuffer() { return IsNull() ? nullptr : m_buf.data(); }

const char* GPSString::GetBuffer() const { return IsNull() ? nullptr : m_buf.data(); }

int GPSString::ReverseFind(char ch) const {
  // Starts from the recorded length, so zero padding is searched too; a null string starts at -2
  // and skips the loop.
  for (int i = m_nLength - 1; i >= 0; --i) {
    if (m_buf[static_cast<size_t>(i)] == ch) return i;
  }
  return -1;
}

bool Differs(const GPSString& string, const char* text) {
  if (string.IsNull()) return false;
  return std::strcmp(string.GetText(), text == nullptr ? "" : text) != 0;
}

int GPSObject::Compare(const GPSObject& other) const {
  if (this == &other) return 0;
  // std::less orders pointers to unrelated objects, which the built-in < does not guarantee.
  return std::less<const GPSObject*>()(this, &other) ? -1 : 1;
}

int GPSObject::Equals(const GPSObject& other) const { return this == &other ? 1 : 0; }

int GPSInt::Compare(const GPSObject& other) const {
  const auto* value = dynamic_cast<const GPSInt*>(&other);
  if (value == nullptr) return GPSObject::Compare(other);
  if (m_nValue == value->m_nValue) return 0;
  return m_nValue < value->m_nValue ? -1 : 1;
}

int GPSInt::Equals(const GPSObject& other) const {
  const auto* value = dynamic_cast<const GPSInt*>(&other);
  if (value == nullptr) return GPSObject::Equals(other);
  return m_nValue == value->m_nValue ? 1 : 0;
}

// Room for the full limit is reserved once, so push_back in Add never reallocates.
GPSSet::GPSSet() { m_items.reserve(kMaxItems); }

GPSSet::~GPSSet() {
  for (GPSObject* item : m_items) delete item;
}

int GPSSet::Contains(const GPSObject& probe) const {
  for (const GPSObject* item : m_items) {
    if (probe.Equals(*item)) return 1;
  }
  return 0;
}

GPSObject* GPSSet::Add(GPSObject* item) {
  if (m_items.size() >= static_cast<size_t>(kMaxItems)) return nullptr;
  m_items.push_back(item);
  return item;
}

void GPSSet::Clear() {
  for (GPSObject* item : m_items) delete item;
  // Dropping the pointers here keeps the destructor from deleting the same items again.
  Reset();
}

int GPSSet::GetCount() const { return static_cast<int>(m_items.size()); }

void GPSSet::Reset() { m_items.clear(); }

int GPSSet::IsEmpty() const { return m_items.empty() ? 1 : 0; }

GPSObject* GPSSet::Remove(const GPSObject& probe) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    // The held item is asked here, the probe in Contains; the two agree only if Equals is
    // symmetric and returns exactly 1.
    if ((*it)->Equals(probe) == 1) {
      GPSObject* item = *it;
      m_items.erase(it);
      return item;
    }
  }
  return nullptr;
}

GPSDoubleArray::GPSDoubleArray(int count, double value)
    : m_data(count > 0 ? static_cast<size_t>(count) : 0, value) {}

void GPSDoubleArray::Resize(int n) {
  // New elements are 0.0 and the first min(n, count) survive: exactly what
  // resizing the vector does.
  m_data.resize(n > 0 ? static_cast<size_t>(n) : 0, 0.0);
}

void GPSDoubleArray::Fill(double value) {
  for (double& element : m_data) element = value;
}
