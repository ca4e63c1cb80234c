// Lets the test programs read and set the main window's rig control state.
#pragma once

#include "zevu.h"

struct TzevformAccess {
    static QString &PortName(Tzevform &f) { return f.FPortName; }
    static int &PortNumber(Tzevform &f) { return f.FPortNumber; }
    static int &Baudrate(Tzevform &f) { return f.FBaudrate; }
    static bool &Activated(Tzevform &f) { return f.FActivated; }
    static std::uint8_t &RxState(Tzevform &f) { return f.FRxState; }
    static bool FrameInProgress(Tzevform &f) { return f.FFrameInProgress != nullptr; }
    static bool QueueEmpty(Tzevform &f) { return f.FReplyQueue == nullptr; }
    static std::uint8_t &CivAddress(Tzevform &f) { return f.FCivAddress; }
    static QString &ModelName(Tzevform &f) { return f.FModelName; }
    static QString &ModelId(Tzevform &f) { return f.FModelId; }
    static std::uint8_t &CycleState(Tzevform &f) { return f.FCycleState; }
    static int &RetriesLeft(Tzevform &f) { return f.FRetriesLeft; }
    static int &MaxMessageLength(Tzevform &f) { return f.FMaxMessageLength; }
    static QString &RigIdList(Tzevform &f) { return f.FRigIdList; }
    static int &ReceivedMemoryNumber(Tzevform &f) { return f.FReceivedMemoryNumber; }
    static QString &ReceivedMemoryText(Tzevform &f) { return f.FReceivedMemoryText; }
    static int &MemoryNumber(Tzevform &f) { return f.FMemoryNumber; }
    static bool &DataRead(Tzevform &f) { return f.FDataRead; }
    static bool &HasKeySpeed(Tzevform &f) { return f.FHasKeySpeed; }
    static bool &HasTrigger(Tzevform &f) { return f.FHasTrigger; }
    static bool &HasNumberStyle(Tzevform &f) { return f.FHasNumberStyle; }
    static bool &HasSerialNumber(Tzevform &f) { return f.FHasSerialNumber; }
    static int &NumberStyleValue(Tzevform &f) { return f.FNumberStyleValue; }
    static int &TriggerValue(Tzevform &f) { return f.FTriggerValue; }
    static int &SerialNumberValue(Tzevform &f) { return f.FSerialNumberValue; }
    static int &KeySpeedValue(Tzevform &f) { return f.FKeySpeedValue; }
    static bool &GotOk(Tzevform &f) { return f.FGotOk; }
    static bool &GotNg(Tzevform &f) { return f.FGotNg; }
    static int &StoreTimeoutMs(Tzevform &f) { return f.FStoreTimeoutMs; }
    static bool StoreBusy(Tzevform &f) { return f.FStoreBusy; }
    // As after a read that reached "Ready": the stores may write.
    static void MarkReadComplete(Tzevform &f)
    {
        f.FCycleState = csIdle;
        f.FReadComplete = true;
    }
    // Fuzzing: a writable store flag, the length of the frame being received
    // (-1 for none), and the receiver back at rest with nothing queued.
    static bool &StoreBusyFlag(Tzevform &f) { return f.FStoreBusy; }
    static bool &ReadComplete(Tzevform &f) { return f.FReadComplete; }
    static bool &BadAddressReported(Tzevform &f) { return f.FBadAddressReported; }
    static int &LastValidAddress(Tzevform &f) { return f.FLastValidAddress; }
    // What a load found wrong with the settings file (shown at activation),
    // and whether the file is to be left alone at exit.
    static QString &SettingsNotice(Tzevform &f) { return f.FSettingsNotice; }
    static bool &SettingsUnsaved(Tzevform &f) { return f.FSettingsUnsaved; }
    static int FrameLength(Tzevform &f) { return f.FFrameInProgress ? f.FFrameInProgress->Len : -1; }
    static void ResetReceiver(Tzevform &f)
    {
        f.FFrameInProgress.reset();
        f.FReplyQueue.reset();
        f.FRxState = rsIdle;
    }
};
