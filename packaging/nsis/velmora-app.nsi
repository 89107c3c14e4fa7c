; The Windows installer of velmora-app, built by packaging/build_nsis.py, which passes:
;   VERSION      the application's version, "0.1.0"
;   VERSION4     the same with four parts for the version block, "0.1.0.0"
;   STAGE        the folder holding the signed velmora-app.exe and WebView2Loader.dll
;   ICON         the application's .ico file
;   OUTFILE      the installer to write
;   SIGN         a command that signs the file named by %1 in place
;   SIGN_UNINSTALLER  the same for the uninstaller, which also keeps a copy of it to check
;   LICENSE_FILE (only when there is one) the licence shown before installing
;   BOOTSTRAPPER_URL (optional) where to download the WebView2 Runtime's installer from
;
; A per-user installation: no administrator rights, everything under the user's own folders and
; registry. Exit codes (also with /S):
;   0 installed; 1 cancelled by the user; 2 stopped by an error (a file that cannot be written);
;   3 the WebView2 Runtime is missing and could not be downloaded;
;   4 the WebView2 Runtime's own installer failed;
;   5 the downloaded runtime installer is not signed by Microsoft, so it was not run.
; Exit codes of the uninstaller, when it runs in place and is waited for (`_?=<folder>`; started
; otherwise it hands over to a copy of itself in the temporary folder and returns 0 at once):
;   0 uninstalled; 1 cancelled by the user; 2 the program's executable could not be removed
;   (it runs), so nothing was.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "velmora-app"
!define IDENTIFIER "com.brenk.velmora-app"
!define PUBLISHER "brenk"
!define EXECUTABLE "velmora-app.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
; Where Microsoft's updater registers the Evergreen WebView2 Runtime, per machine and per user.
!define RUNTIME_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
; Microsoft's permanent link to the Evergreen bootstrapper; the tests build with one of their own.
!ifndef BOOTSTRAPPER_URL
    !define BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
!endif
!define RUNTIME_PAGE "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"

!define EXIT_NO_RUNTIME_DOWNLOAD 3
!define EXIT_RUNTIME_INSTALLER_FAILED 4
!define EXIT_RUNTIME_INSTALLER_UNVERIFIED 5
!define EXIT_UNINSTALL_PROGRAM_IN_USE 2

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An upgrade goes where the installed version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

!finalize '${SIGN}'
!uninstfinalize '${SIGN_UNINSTALLER}'

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
; The manifest gives no copyright text; the publisher holds it.
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXECUTABLE}"

!insertmacro MUI_PAGE_WELCOME
!ifdef LICENSE_FILE
    !insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!endif
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Tells the user (or, when silent, the standard error stream of whoever started the installer or
; uninstaller) what went wrong, and ends it with `code`.
!macro FAIL_WITH code text
    ${If} ${Silent}
        System::Call 'kernel32::GetStdHandle(i -12) p .r9'
        ${If} $9 P<> 0
        ${AndIf} $9 P<> -1
            FileWrite $9 "${text}$\r$\n"
        ${EndIf}
    ${EndIf}
    MessageBox MB_OK|MB_ICONSTOP "${text}" /SD IDOK
    SetErrorLevel ${code}
    Quit
!macroend

; $0 becomes 1 when the runtime's version is registered under `root`\`key` in the current view.
!macro FIND_RUNTIME_AT root key
    ${If} $0 == 0
        ReadRegStr $1 ${root} "${key}" "pv"
        ${If} $1 != ""
        ${AndIf} $1 != "0.0.0.0"
            StrCpy $0 1
        ${EndIf}
    ${EndIf}
!macroend

; $0: 1 when an Evergreen WebView2 Runtime is installed for the machine or this user.
Function FindRuntime
    StrCpy $0 0
    SetRegView 32
    !insertmacro FIND_RUNTIME_AT HKLM "SOFTWARE\${RUNTIME_CLIENT}"
    !insertmacro FIND_RUNTIME_AT HKCU "Software\${RUNTIME_CLIENT}"
    SetRegView 64
    !insertmacro FIND_RUNTIME_AT HKLM "SOFTWARE\${RUNTIME_CLIENT}"
    !insertmacro FIND_RUNTIME_AT HKCU "Software\${RUNTIME_CLIENT}"
    SetRegView default
FunctionEnd

!define WINTRUST_ACTION_GENERIC_VERIFY_V2 "{00AAC56B-CD44-11d0-8CC2-00C04FC295EE}"
!define WTD_UI_NONE 2
!define WTD_REVOKE_NONE 0
!define WTD_CHOICE_FILE 1
!define WTD_STATEACTION_VERIFY 1
!define WTD_STATEACTION_CLOSE 2
!define CERT_NAME_ATTR_TYPE 3
!define szOID_ORGANIZATION_NAME "2.5.4.10"

; $0: 1 when the file named by $2 carries an Authenticode signature that the system's own check
; (WinVerifyTrust) accepts and whose signer's certificate names Microsoft Corporation as its
; organisation. Changes $1 and $3 to $8. The structures are laid out by hand (the System plugin
; packs its members), with the padding a 64-bit Windows header has.
Function VerifyMicrosoftSignature
    StrCpy $0 0
    System::Call '*(&w${NSIS_MAX_STRLEN} r2) p .r5'
    ; WINTRUST_FILE_INFO: the path, no open handle, no known subject type.
    System::Call '*(i 32, i 0, p r5, p 0, p 0) p .r6'
    ; WINTRUST_DATA: no user interface, a file, and the verification's state kept so that the
    ; signer can be read from it. Revocation lists are not fetched, as in Microsoft's own example:
    ; a proxy that let the download through may well block them.
    System::Call '*(i 88, i 0, p 0, p 0, i ${WTD_UI_NONE}, i ${WTD_REVOKE_NONE}, \
        i ${WTD_CHOICE_FILE}, i 0, p r6, i ${WTD_STATEACTION_VERIFY}, i 0, p 0, p 0, i 0, i 0, \
        p 0) p .r7'
    System::Call 'wintrust::WinVerifyTrust(p -1, g "${WINTRUST_ACTION_GENERIC_VERIFY_V2}", p r7) i .r8'
    ${If} $8 == 0
        System::Call '*$7(i, i, p, p, i, i, i, i, p, i, i, p .r1)'
        System::Call 'wintrust::WTHelperProvDataFromStateData(p r1) p .r1'
        ${If} $1 P<> 0
            System::Call 'wintrust::WTHelperGetProvSignerFromChain(p r1, i 0, i 0, i 0) p .r1'
        ${EndIf}
        ${If} $1 P<> 0
            System::Call 'wintrust::WTHelperGetProvCertFromChain(p r1, i 0) p .r1'
        ${EndIf}
        ${If} $1 P<> 0
            ; CRYPT_PROVIDER_CERT's certificate context.
            System::Call '*$1(i, i, p .r1)'
            StrCpy $3 ""
            System::Call 'crypt32::CertGetNameStringW(p r1, i ${CERT_NAME_ATTR_TYPE}, i 0, \
                m "${szOID_ORGANIZATION_NAME}", w .r3, i ${NSIS_MAX_STRLEN}) i'
            ${If} $3 S== "Microsoft Corporation"
                StrCpy $0 1
            ${EndIf}
        ${EndIf}
    ${EndIf}
    ; Releases the state, also after a failed verification.
    System::Call '*$7(i, i, p, p, i, i, i, i, p, i ${WTD_STATEACTION_CLOSE})'
    System::Call 'wintrust::WinVerifyTrust(p -1, g "${WINTRUST_ACTION_GENERIC_VERIFY_V2}", p r7) i'
    System::Free $7
    System::Free $6
    System::Free $5
FunctionEnd

; Runs first, so that a machine without the runtime, where it cannot be had, gets nothing.
Section "-WebView2 Runtime"
    Call FindRuntime
    ${If} $0 == 1
        DetailPrint "The WebView2 Runtime is installed."
        Return
    ${EndIf}
    InitPluginsDir
    StrCpy $2 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
    DetailPrint "Downloading the WebView2 Runtime's installer from ${BOOTSTRAPPER_URL}"
    ; urlmon is the system's own downloader: HTTPS, the user's proxy settings.
    System::Call 'urlmon::URLDownloadToFileW(p 0, w "${BOOTSTRAPPER_URL}", w r2, i 0, p 0) i .r3'
    ; Some implementations report success for a refused transfer: an empty or missing file is a
    ; failed download too.
    StrCpy $4 0
    ClearErrors
    FileOpen $5 "$2" r
    ${IfNot} ${Errors}
        FileSeek $5 0 END $4
        FileClose $5
    ${EndIf}
    ${If} $3 != 0
    ${OrIf} $4 == 0
        IntFmt $3 "0x%08X" $3
        !insertmacro FAIL_WITH ${EXIT_NO_RUNTIME_DOWNLOAD} \
            "${PRODUCT} needs Microsoft's WebView2 Runtime, which is not installed, and its installer could not be downloaded from ${BOOTSTRAPPER_URL} (result $3, $4 bytes). Connect to the internet and run this setup again, or install the WebView2 Runtime from ${RUNTIME_PAGE} first. Nothing was installed."
    ${EndIf}
    ; Downloaded code runs only with a valid Authenticode signature of Microsoft's.
    Call VerifyMicrosoftSignature
    ${If} $0 != 1
        Delete "$2"
        !insertmacro FAIL_WITH ${EXIT_RUNTIME_INSTALLER_UNVERIFIED} \
            "${PRODUCT} needs Microsoft's WebView2 Runtime, and the installer downloaded from ${BOOTSTRAPPER_URL} does not carry a valid signature of Microsoft's, so it was not run. Install the WebView2 Runtime from ${RUNTIME_PAGE}, then run this setup again. Nothing was installed."
    ${EndIf}
    DetailPrint "Installing the WebView2 Runtime"
    ClearErrors
    ExecWait '"$2" /silent /install' $3
    ${If} ${Errors}
        StrCpy $3 "it could not be started"
    ${ElseIf} $3 != 0
        StrCpy $3 "it ended with code $3"
    ${EndIf}
    ${If} $3 != 0
        !insertmacro FAIL_WITH ${EXIT_RUNTIME_INSTALLER_FAILED} \
            "${PRODUCT} needs Microsoft's WebView2 Runtime, and the runtime's installer failed: $3. Install the WebView2 Runtime from ${RUNTIME_PAGE}, then run this setup again. Nothing was installed."
    ${EndIf}
SectionEnd

Section "-${PRODUCT}" SectionProgram
    SetOutPath "$INSTDIR"
    File "${STAGE}\${EXECUTABLE}"
    File "${STAGE}\WebView2Loader.dll"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXECUTABLE}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${EXECUTABLE}",0'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Desktop shortcut" SectionDesktop
    CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${EXECUTABLE}"
SectionEnd

Section "un.${PRODUCT}"
    SectionIn RO
    ; A running program keeps its executable: then nothing is removed, and the uninstall can be
    ; run again once the program has ended.
    ClearErrors
    Delete "$INSTDIR\${EXECUTABLE}"
    ${If} ${Errors}
        !insertmacro FAIL_WITH ${EXIT_UNINSTALL_PROGRAM_IN_USE} \
            "${PRODUCT} could not be uninstalled: $INSTDIR\${EXECUTABLE} cannot be removed, probably because ${PRODUCT} is running. Close ${PRODUCT} and uninstall again. Nothing was removed."
    ${EndIf}
    Delete "$INSTDIR\WebView2Loader.dll"
    ; Stays when this uninstaller runs from here itself (`_?=`): whoever started it removes it.
    Delete "$INSTDIR\${UNINSTALLER}"
    ; Only when empty: the user may have put something of their own there.
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    ; Last, so that an uninstall cut short can be started again from the list of programs.
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; Unticked unless the user ticks it, and so never in a silent uninstall.
Section /o "un.Delete the application data" SectionData
    RMDir /r "$LOCALAPPDATA\${IDENTIFIER}"
    RMDir /r "$APPDATA\${IDENTIFIER}"
SectionEnd

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd
