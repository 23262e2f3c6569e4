// What the desktop program offers the page. Outside the program neither global exists; the
// page looks each operation up before calling it (see bridge.ts).

/** One display as the host lists it. */
export interface Monitor {
  index: number;
  x: number;
  y: number;
  width: number;
  height: number;
  label: string;
}

/** One stored capture of the history. */
export interface HistoryShot {
  file: string;
  label: string;
  thumb: string;
}

/**
 * How the capture key works in this session. "grab": the program grabs the combination the
 * page registers with SetCaptureHotkey. "desktop": no program may grab keys (a Wayland
 * session); the user binds a combination to `command` in the desktop's keyboard settings,
 * and SetCaptureHotkey always refuses. `offersShortcut`: the desktop's keyboard settings take
 * an entry of the program's own (GNOME), which SetDesktopShortcut writes for the user.
 */
export type HotkeyWay = { kind: 'grab' } | { kind: 'desktop'; command: string; offersShortcut?: true };

/** The update service's answer. */
export interface UpdateInfo {
  newer: boolean;
  latest_version: string;
  changelog: string;
  download_url: string;
}

/**
 * Bound operations of the host object. Every call returns a promise; a failure rejects with
 * the host's error text as a plain string. Pictures travel as base64 PNG text without prefix.
 */
export interface AppApi {
  AddHistoryShot(pngBase64: string): Promise<string>;
  CanCloseWindow(): Promise<boolean>;
  CaptureActiveWindow(): Promise<string>;
  /** How the capture key works here; a host without it only grabs. */
  /** Takes the desktop's kept refusal of screenshots back, so it asks the user again. */
  AskScreenshotPermissionAgain(): Promise<null>;
  CaptureHotkeyWay(): Promise<HotkeyWay>;
  CaptureMonitor(index: number): Promise<string>;
  CheckUpdate(): Promise<UpdateInfo | null>;
  /** Shows the save dialog; a one-time ticket for the chosen file, empty on cancel. */
  ChooseSaveFile(suggestedName: string): Promise<string>;
  ClearHistory(): Promise<null>;
  CopyClipboardPNGFileAndImage(pngBase64: string): Promise<null>;
  /**
   * Encodes RGBA pixels (8 bits per channel, not premultiplied, rows top to bottom, as
   * ImageData holds them) as `mime` ("image/png", "image/jpeg" or "image/webp"; `quality`
   * 0.1–1 for the lossy two) and returns the file's bytes as base64. The pixels travel as
   * binary, not as text. Rejects with the host's text for a format it cannot write.
   */
  EncodePicture(pixels: Uint8Array | Uint8ClampedArray, width: number, height: number, mime: string, quality: number): Promise<string>;
  EnterRegionMode(index: number): Promise<null>;
  ExitRegionMode(): Promise<null>;
  /** Whether the program's entry is in the desktop's keyboard settings, as they read now. */
  HasDesktopShortcut(): Promise<boolean>;
  HideToTray(): Promise<null>;
  IsAutostartEnabled(): Promise<boolean>;
  ListHistoryShots(): Promise<HistoryShot[] | null>;
  ListMonitors(): Promise<Monitor[] | null>;
  LoadHistoryShot(file: string): Promise<string>;
  LoadSettingsJSON(): Promise<string>;
  PrepareCapture(): Promise<null>;
  QuitApplication(): Promise<null>;
  SaveImage(base64: string, suggestedName: string): Promise<string>;
  SaveSettingsJSON(text: string): Promise<null>;
  /**
   * The desktop's kept answer on screenshots: 'allowed', 'refused', 'unanswered' (it asks at
   * the next shot), or '' where no one is asked.
   */
  ScreenshotPermission(): Promise<string>;
  SetAutostart(enabled: boolean): Promise<null>;
  SetCaptureHotkey(hotkey: string): Promise<string>;
  /**
   * Writes the program's entry in the desktop's keyboard settings, running the capture
   * command on `hotkey` (on), or removes it (off). Answers the host's form of the hotkey on,
   * '' off; rejects with what failed and why.
   */
  SetDesktopShortcut(on: boolean, hotkey: string): Promise<string>;
  ShowMainWindow(): Promise<null>;
  /** The files a later start asked to open, each read (base64) or with why it was not. */
  TakeOpenedPictures(): Promise<OpenedPicture[]>;
  /** Writes the picture to the file a ticket stands for; the path written. */
  WriteSaveFile(ticket: string, base64: string): Promise<string>;
}

/** A file a later start of the program asked to open. */
export interface OpenedPicture {
  file: string;
  /** The file's bytes as base64; empty when it could not be read. */
  picture: string;
  error: string;
}

export type HostEventName =
  | 'tray-capture'
  | 'tray-about'
  | 'tray-quit'
  | 'capture-requested'
  | 'open-requested'
  | 'capture-permission-asked';

/** Window and system requests the page sends to the desktop shell directly. */
export interface HostShell {
  onHostEvent(name: string, handler: () => void): void;
  minimise(): void;
  toggleMaximise(): void;
  /** A close request: hides the window unless quitting has been allowed. */
  quit(): void;
  openURL(url: string): void;
}

declare global {
  interface Window {
    App?: Partial<AppApi>;
    hostShell?: HostShell;
  }
}
