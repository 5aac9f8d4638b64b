// A custom action of the MSI (alarm-decoder.wxs): tells the installer whether the site's help
// file is the site's own. It only reads: two files named by properties, compared byte for byte.
// HelpFile is the site's help file, HelpSample the sample the installed version put beside
// the program (empty on a first install). HelpEdited is set to 1 when the site's file exists
// and is not that sample: an edit, a file of the site's copied there, or one no sample can
// vouch for. The installer then neither writes over it nor removes it. Never fails an install:
// a file that cannot be read counts as the site's.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>
#include <vector>

namespace {
std::wstring Property(MSIHANDLE Install, const wchar_t* Name) {
    wchar_t Empty[1] = L"";
    DWORD Length = 0;
    if (MsiGetPropertyW(Install, Name, Empty, &Length) != ERROR_MORE_DATA)
        return {};
    std::wstring Value(Length + 1, L'\0');
    Length += 1;
    if (MsiGetPropertyW(Install, Name, Value.data(), &Length) != ERROR_SUCCESS)
        return {};
    Value.resize(Length);
    return Value;
}

// A line in the installer's log (msiexec /l*v).
void Log(MSIHANDLE Install, const std::wstring& Text) {
    PMSIHANDLE Record = MsiCreateRecord(0);
    MsiRecordSetStringW(Record, 0, (L"Alarm Decoder: " + Text).c_str());
    MsiProcessMessage(Install, INSTALLMESSAGE_INFO, Record);
}

class Open_File {
public:
    explicit Open_File(const std::wstring& Path)
        : Handle_(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Open_File() {
        if (Handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(Handle_);
    }
    Open_File(const Open_File&) = delete;
    Open_File& operator=(const Open_File&) = delete;

    bool Is_Open() const { return Handle_ != INVALID_HANDLE_VALUE; }
    bool Size(LARGE_INTEGER& Out) const { return GetFileSizeEx(Handle_, &Out) != 0; }
    // Fills Block as far as the file goes and shrinks it to what was read; false on an error.
    bool Read(std::vector<char>& Block) {
        DWORD Got = 0;
        while (Got < Block.size()) {
            DWORD Part = 0;
            if (!ReadFile(Handle_, Block.data() + Got, static_cast<DWORD>(Block.size()) - Got,
                          &Part, nullptr))
                return false;
            if (Part == 0)
                break;
            Got += Part;
        }
        Block.resize(Got);
        return true;
    }

private:
    HANDLE Handle_;
};

bool Same_Bytes(const std::wstring& First_Path, const std::wstring& Second_Path) {
    Open_File First(First_Path);
    Open_File Second(Second_Path);
    LARGE_INTEGER First_Size{};
    LARGE_INTEGER Second_Size{};
    if (!First.Is_Open() || !Second.Is_Open() || !First.Size(First_Size) ||
        !Second.Size(Second_Size) || First_Size.QuadPart != Second_Size.QuadPart)
        return false;
    constexpr std::size_t Block_Size = 65536;
    for (;;) {
        std::vector<char> First_Block(Block_Size);
        std::vector<char> Second_Block(Block_Size);
        if (!First.Read(First_Block) || !Second.Read(Second_Block) || First_Block != Second_Block)
            return false;
        if (First_Block.size() < Block_Size)
            return true;
    }
}
} // namespace

extern "C" __declspec(dllexport) UINT __stdcall Help_File_State(MSIHANDLE Install) {
    const std::wstring File = Property(Install, L"HelpFile");
    const std::wstring Sample = Property(Install, L"HelpSample");
    if (File.empty() || GetFileAttributesW(File.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Log(Install, L"no help file at " + File + L" yet.");
        return ERROR_SUCCESS;
    }
    if (!Sample.empty() && Same_Bytes(File, Sample)) {
        Log(Install, File + L" is the sample " + Sample + L".");
        return ERROR_SUCCESS;
    }
    Log(Install, File + L" is the site's own (not the sample " + Sample + L"): kept.");
    MsiSetPropertyW(Install, L"HelpEdited", L"1");
    return ERROR_SUCCESS;
}
