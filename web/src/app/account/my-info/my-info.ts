import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { errorText } from '../../chat/chat-rules';
import { readSessionEntry as readSession, removeSessionEntry as removeSession, writeSessionEntry } from '../../core/storage/session-storage';
import { BridgeService } from '../../core/native/bridge.service';
import { DesktopService } from '../../core/native/desktop.service';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Label } from '../../shared/label/label';
import { Loader } from '../../shared/loader/loader';
import { MessageBox } from '../../transactions/message-box';
import { SettingsNav } from '../../settings/settings-nav';
import {
  DialogInputs,
  ExtraEntry,
  PaymentCard,
  Profile,
  StructuredRecord,
  USER_FILE_PREFIX,
  VAULT_FIELDS,
  cardFrom,
  emptyProfile,
  listFrom,
  parseStored,
  placeCard,
  placeEntry,
  placeRecord,
  profileFrom,
  profileHasIdentity,
  profileToSave,
  structuredFrom,
} from './identity-records';
import { saveIdentityFiles } from './identity-files';
import { DIALOG_FIELDS, DIALOG_HINTS, PROFILE_INPUTS } from './dialog-fields';
import { cardLastFour, formatPhone, maskDateOfBirth, maskLastFour, maskLicence, maskSsn } from './identity-text';

export const LOADING_MESSAGES = ['Dusting off your details…', 'Decrypting from the vault…', 'Polishing the edges…', 'Almost there…'];
export const MESSAGE_MS = 4_000;
const VIEW_MODE_KEY = 'myinfo_viewmode';

export type DialogMode =
  | 'text'
  | 'file'
  | 'date_of_birth'
  | 'card'
  | 'government_id'
  | 'bank_account'
  | 'social_profile'
  | 'insurance'
  | 'vehicle';

export const DIALOG_MODES: readonly { mode: DialogMode; label: string }[] = [
  { mode: 'text', label: 'Text / Note' },
  { mode: 'file', label: 'File (resume, document...)' },
  { mode: 'date_of_birth', label: 'Date of Birth' },
  { mode: 'card', label: 'Credit / Debit Card' },
  { mode: 'government_id', label: 'Government ID' },
  { mode: 'bank_account', label: 'Bank Account' },
  { mode: 'social_profile', label: 'Social / Professional Profile' },
  { mode: 'insurance', label: 'Insurance' },
  { mode: 'vehicle', label: 'Vehicle' },
];

const DIALOG_DEFAULTS: DialogInputs = {
  id_type: 'drivers_license',
  account_type: 'checking',
  platform: 'linkedin',
  insurance_type: 'health',
};

/** The input that a mode cannot save without (any one of two for file, card and vehicle). */
const REQUIRED: Record<DialogMode, string[]> = {
  text: ['key'],
  file: ['key', 'file_data'],
  card: ['number', 'expiry'],
  government_id: ['number'],
  bank_account: ['account'],
  social_profile: ['url'],
  insurance: ['provider'],
  vehicle: ['make', 'model'],
  date_of_birth: ['date'],
};

type StorageKind = 'extra' | 'card' | 'structured';

const RECORD_ICONS: Record<string, string> = {
  date_of_birth: 'user',
  government_id: 'user',
  bank_account: 'building-2',
  social_profile: 'globe',
  insurance: 'heart-pulse',
  vehicle: 'car',
};

/**
 * Identity & Data: the user's personal details for the assistant, kept in
 * the encrypted vault as JSON text under four entries; uploaded files are
 * kept in the session and handed to the native side's "myinfo" file.
 */
@Component({
  selector: 'app-my-info',
  imports: [HugeiconsIconComponent, IconPipe, Label, Loader, MessageBox, SettingsNav],
  templateUrl: './my-info.html',
  styleUrls: [
    '../../transactions/transaction-screens.css',
    '../../shared/finance-screen.css',
    '../../settings/settings-sections.css',
    '../../settings/settings-frame.css',
    './my-info.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class MyInfo implements OnInit, OnDestroy {
  private readonly bridge = inject(BridgeService);
  private readonly desktop = inject(DesktopService);

  protected readonly loadingMessages = LOADING_MESSAGES;
  protected readonly modes = DIALOG_MODES;
  protected readonly dialogFields = DIALOG_FIELDS;
  protected readonly dialogHints = DIALOG_HINTS;
  protected readonly profileInputs = PROFILE_INPUTS;
  protected readonly formatPhone = formatPhone;
  protected readonly maskSsn = maskSsn;
  protected readonly maskDateOfBirth = maskDateOfBirth;
  protected readonly maskLicence = maskLicence;
  protected readonly cardLastFour = cardLastFour;

  readonly profile = signal<Profile>(emptyProfile());
  readonly viewMode = signal(readSession(VIEW_MODE_KEY) === 'true');
  readonly cards = signal<PaymentCard[]>([]);
  readonly records = signal<StructuredRecord[]>([]);
  readonly extras = signal<ExtraEntry[]>([]);
  readonly loading = signal(true);
  readonly saving = signal(false);
  readonly success = signal('');
  readonly error = signal('');

  readonly dialogOpen = signal(false);
  readonly mode = signal<DialogMode>('text');
  readonly editing = signal<{ index: number; kind: StorageKind } | null>(null);
  readonly inputs = signal<DialogInputs>({ ...DIALOG_DEFAULTS });
  readonly shown = signal<Record<string, boolean>>({});
  readonly savingDialog = signal(false);
  readonly canSaveDialog = computed(() => {
    const inputs = this.inputs();
    return !this.savingDialog() && REQUIRED[this.mode()].every((name) => (inputs[name] ?? '').trim() !== '');
  });

  private readonly timers = new Set<ReturnType<typeof setTimeout>>();

  async ngOnInit(): Promise<void> {
    const [profile, extra, cards, structured] = await Promise.all(
      Object.values(VAULT_FIELDS).map((field) => this.readVault(field)),
    );
    this.desktop.invoke('check_user_files', {}).then(
      (files) => console.log('[MyInfo] user files:', files),
      (err: unknown) => console.log('[MyInfo] check_user_files failed:', err),
    );
    const loaded = profileFrom(profile);
    if (loaded) {
      this.profile.set(loaded);
      this.setViewMode(profileHasIdentity(loaded));
    }
    const entries = listFrom<ExtraEntry>(extra);
    if (entries) {
      this.extras.set(entries);
      void this.writeIdentityFiles();
    }
    this.cards.set(listFrom<PaymentCard>(cards) ?? []);
    this.records.set(listFrom<StructuredRecord>(structured) ?? []);
    this.loading.set(false);
  }

  ngOnDestroy(): void {
    for (const timer of this.timers) clearTimeout(timer);
  }

  // ---- the vault ------------------------------------------------------------------------

  private async readVault(field: string): Promise<unknown> {
    try {
      return parseStored((await this.bridge.sendRpcAsync('vault_get', { field_path: field }, 8_000)).value);
    } catch {
      return undefined;
    }
  }

  private async writeVault(field: string, value: unknown): Promise<void> {
    await this.bridge.sendRpcAsync('vault_set', { field_path: field, value: JSON.stringify(value) }, 8_000);
  }

  private writeIdentityFiles(): Promise<string> {
    return saveIdentityFiles(this.desktop, this.extras());
  }

  // ---- the profile ------------------------------------------------------------------------

  setField(field: keyof Profile, value: string): void {
    this.profile.update((p) => ({ ...p, [field]: value }));
  }

  edit(): void {
    this.setViewMode(false);
  }

  async saveProfile(): Promise<void> {
    this.saving.set(true);
    this.error.set('');
    try {
      const saved = profileToSave(this.profile());
      await this.writeVault(VAULT_FIELDS.profile, saved);
      this.profile.set({ ...emptyProfile(), ...saved });
      this.say('success', 'Profile saved and encrypted in vault.');
      this.setViewMode(true);
    } catch (err) {
      this.error.set(errorText(err, 'Failed to save profile'));
    } finally {
      this.saving.set(false);
    }
  }

  private setViewMode(view: boolean): void {
    this.viewMode.set(view);
    writeSessionEntry(VIEW_MODE_KEY, String(view));
  }

  // ---- the dialog ------------------------------------------------------------------------

  openAdd(): void {
    this.editing.set(null);
    this.mode.set('text');
    this.inputs.set({ ...DIALOG_DEFAULTS });
    this.shown.set({});
    this.dialogOpen.set(true);
  }

  editCard(index: number): void {
    const card = this.cards()[index];
    this.openEdit('card', { index, kind: 'card' }, { ...card });
  }

  editRecord(index: number): void {
    const record = this.records()[index];
    this.openEdit(record.type as DialogMode, { index, kind: 'structured' }, { ...record });
  }

  editEntry(index: number): void {
    const entry = this.extras()[index];
    this.openEdit(entry.is_file ? 'file' : 'text', { index, kind: 'extra' }, {
      key: entry.key,
      value: entry.value,
      file_name: entry.file_name ?? '',
      file_data: entry.is_file ? (readSession(USER_FILE_PREFIX + entry.key) ?? '') : '',
    });
  }

  private openEdit(mode: DialogMode, editing: { index: number; kind: StorageKind }, values: DialogInputs): void {
    this.editing.set(editing);
    this.mode.set(mode);
    this.inputs.set({ ...DIALOG_DEFAULTS, ...values });
    this.shown.set({});
    this.dialogOpen.set(true);
  }

  closeDialog(): void {
    this.dialogOpen.set(false);
  }

  setInput(name: string, value: string): void {
    this.inputs.update((inputs) => ({ ...inputs, [name]: value }));
  }

  toggleShown(name: string): void {
    this.shown.update((shown) => ({ ...shown, [name]: !shown[name] }));
  }

  chooseFile(event: Event): void {
    const input = event.target as HTMLInputElement;
    const file = input.files?.[0];
    if (!file) return;
    const reader = new FileReader();
    reader.onload = () => {
      const current = this.inputs();
      this.inputs.set({
        ...current,
        file_name: file.name,
        key: current['key']?.trim() ? current['key'] : file.name.replace(/\.[^.]*$/, ''),
        file_data: String(reader.result),
      });
    };
    reader.readAsDataURL(file);
  }

  async saveDialog(): Promise<void> {
    if (!this.canSaveDialog()) return;
    this.savingDialog.set(true);
    this.error.set('');
    const index = this.editing()?.index ?? null;
    const f = this.inputs();
    try {
      const mode = this.mode();
      if (mode === 'card') {
        const card = cardFrom({
          label: f['label'] ?? '',
          name_on_card: f['name_on_card'] ?? '',
          number: f['number'] ?? '',
          expiry: f['expiry'] ?? '',
          cvv: f['cvv'] ?? '',
        });
        this.cards.update((cards) => placeCard(cards, card, index));
        await this.writeVault(VAULT_FIELDS.cards, this.cards());
      } else if (mode === 'text' || mode === 'file') {
        await this.saveEntry(mode, f, index);
        return;
      } else {
        this.records.update((records) => placeRecord(records, structuredFrom(mode, f), index));
        await this.writeVault(VAULT_FIELDS.structured, this.records());
      }
      this.dialogOpen.set(false);
    } catch (err) {
      this.say('error', errorText(err, 'Failed to save'));
    } finally {
      this.savingDialog.set(false);
    }
  }

  private async saveEntry(mode: 'text' | 'file', f: DialogInputs, index: number | null): Promise<void> {
    const key = (f['key'] ?? '').trim();
    let diskError = '';
    let entry: ExtraEntry;
    if (mode === 'file') {
      entry = { key, value: '', is_file: true, file_name: f['file_name'] ?? '' };
      writeSessionEntry(USER_FILE_PREFIX + key, f['file_data'] ?? '');
    } else {
      entry = { key, value: (f['value'] ?? '').trim() };
    }
    this.extras.update((entries) => placeEntry(entries, entry, index));
    if (mode === 'file') diskError = await this.writeIdentityFiles();
    await this.writeVault(VAULT_FIELDS.extra, this.extras());
    this.dialogOpen.set(false);
    if (diskError) {
      this.error.set(
        `File info saved, but disk write failed: ${diskError}. The agent will not be able to use this file until you re-upload it.`,
      );
    }
  }

  // ---- deleting --------------------------------------------------------------------------

  deleteCard(index: number): void {
    this.cards.update((cards) => cards.filter((_, i) => i !== index));
    this.writeVault(VAULT_FIELDS.cards, this.cards()).catch(() => undefined);
  }

  deleteRecord(index: number): void {
    this.records.update((records) => records.filter((_, i) => i !== index));
    this.writeVault(VAULT_FIELDS.structured, this.records()).catch(() => undefined);
  }

  deleteEntry(index: number): void {
    const entry = this.extras()[index];
    if (entry?.is_file) removeSession(USER_FILE_PREFIX + entry.key);
    this.extras.update((entries) => entries.filter((_, i) => i !== index));
    this.writeVault(VAULT_FIELDS.extra, this.extras()).catch(() => undefined);
  }

  // ---- view helpers ------------------------------------------------------------------------

  protected recordIcon(type: string): string {
    return RECORD_ICONS[type] ?? 'file-text';
  }

  protected recordLine(record: StructuredRecord): string {
    switch (record.type) {
      case 'date_of_birth':
        return maskDateOfBirth(record['date'] ?? '');
      case 'government_id':
        return maskLastFour(record['number'] ?? '');
      case 'bank_account':
        return `****${(record['account'] ?? '').slice(-4)}`;
      case 'social_profile':
        return record['url'] ?? '';
      case 'insurance':
        return `Policy: ****${(record['policy_number'] ?? '').slice(-4)}`;
      case 'vehicle':
        return [record['plate'], record['state']].filter(Boolean).join(' · ');
      default:
        return '';
    }
  }

  protected modeLabel(mode: string): string {
    return mode.replace('_', ' ');
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement).value;
  }

  private say(kind: 'success' | 'error', text: string): void {
    const target = kind === 'success' ? this.success : this.error;
    target.set(text);
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      target.set('');
    }, MESSAGE_MS);
    this.timers.add(timer);
  }
}
