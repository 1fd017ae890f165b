// Strings and containers of the GPS support library: GPSString (an owned text
// that can be null), GPSObject (the polymorphic base), GPSInt, GPSSet (an
// owning set of at most 256 objects) and GPSDoubleArray.
#ifndef SPLICER_GPS_GPS_STRING_H
#define SPLICER_GPS_GPS_STRING_H

#include <cstddef>
#include <vector>

// An owned text. Length -1 means null. A string built from a counted text
// (a fixed-width file field) keeps the field width as its recorded length even
// when the text stops earlier at a zero byte; the buffer is length + 1 bytes,
// zero after the text.
class GPSString {
 public:
  GPSString();                                // null
  GPSString(const char* text);                // NOLINT: "" or nullptr gives null
  GPSString(const char* text, int count);     // counted; count 0 gives null
  GPSString(const GPSString& other);
  GPSString& operator=(const GPSString& other);
  GPSString(GPSString&& other) noexcept;
  GPSString& operator=(GPSString&& other) noexcept;
  ~GPSString() = default;

  int GetLength() const { return m_nLength; }
  bool IsNull() const { return m_nLength == -1; }
  // Never a null pointer; an empty text for a null string.
  const char* GetText() const;
  // The buffer itself; a null pointer for a null string.
  char* GetBuffer();
  const char* GetBuffer() const;
  // No range check: the caller keeps 0 <= index <= GetLength().
  char* CharAt(int index) { return m_buf.data() + index; }
  // The highest index holding ch, or -1.
  int ReverseFind(char ch) const;

 private:
  int m_nLength = -1;
  std::vector<char> m_buf;  // empty when null, else m_nLength + 1 bytes
};

// False when string is null; otherwise true exactly when its text and text
// are not identical (case-sensitive, whole text).
bool Differs(const GPSString& string, const char* text);

class GPSObject {
 public:
  virtual ~GPSObject() = default;
  // Three-way comparison; by identity (address order) here.
  virtual int Compare(const GPSObject& other) const;
  // 1 when equal (the same object here), else 0.
  virtual int Equals(const GPSObject& other) const;
};

class GPSInt : public GPSObject {
 public:
  explicit GPSInt(int value) : m_nValue(value) {}
  int GetValue() const { return m_nValue; }
  // By value; another object that is not a GPSInt compares by identity.
  int Compare(const GPSObject& other) const override;
  int Equals(const GPSObject& other) const override;

 private:
  int m_nValue;
};

// An owning set of at most 256 items. Clear and destruction delete the held
// items; Reset forgets them without deleting; Remove hands the item back to
// the caller.
class GPSSet {
 public:
  enum { kMaxItems = 256 };
  GPSSet();
  virtual ~GPSSet();
  GPSSet(const GPSSet&) = delete;
  GPSSet& operator=(const GPSSet&) = delete;

  // 1 when probe.Equals(item) holds for a held item, else 0.
  virtual int Contains(const GPSObject& probe) const;
  // Takes ownership and returns item; returns nullptr (caller keeps the item)
  // when 256 items are held. No duplicate test.
  virtual GPSObject* Add(GPSObject* item);
  virtual void Clear();
  virtual int GetCount() const;
  virtual void Reset();
  virtual int IsEmpty() const;
  // Removes the first item whose Equals(probe) is 1 and returns it (owned by
  // the caller), or nullptr.
  virtual GPSObject* Remove(const GPSObject& probe);

  // Item at position i, 0 <= i < GetCount().
  GPSObject* GetAt(int i) const { return m_items[static_cast<size_t>(i)]; }

 private:
  std::vector<GPSObject*> m_items;
};

class GPSDoubleArray {
 public:
  GPSDoubleArray() = default;
  GPSDoubleArray(int count, double value);
  int GetCount() const { return static_cast<int>(m_data.size()); }
  // New array of n zeros keeping the first min(n, count) old values.
  void Resize(int n);
  void Fill(double value);
  // No range check: 0 <= index < GetCount().
  double GetAt(int index) const { return m_data[static_cast<size_t>(index)]; }
  double& ElementAt(int index) { return m_data[static_cast<size_t>(index)]; }

 private:
  std::vector<double> m_data;
};

#endif  // SPLICER_GPS_GPS_STRING_H
