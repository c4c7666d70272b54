import {
  AfterViewInit,
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  OnDestroy,
  OnInit,
  computed,
  inject,
  signal,
  viewChild,
} from '@angular/core';
import { NgTemplateOutlet } from '@angular/common';
import { toSignal } from '@angular/core/rxjs-interop';
import { ActivatedRoute, Router, RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { Subscription } from 'rxjs';

import { AuthService } from '../core/auth/auth.service';
import { BridgeService } from '../core/native/bridge.service';
import { DesktopService } from '../core/native/desktop.service';
import { IconPipe } from '../shared/icon/icon.pipe';
import {
  cleanInstruction,
  detectTriggerType,
  shortTaskTitle,
  splitParallelWithSynthesis,
} from '../shared/instruction-phrases';
import { MarkdownPipe } from '../shared/markdown';
import { ActiveTask, ChatMessage, ChatStateService } from './chat-state.service';
import {
  INSIGHTS_MARKER,
  errorText,
  firstNameOf,
  greeting,
  insightsMessage,
  isBankDataQuestion,
  llmConfigured,
  profileName,
} from './chat-rules';
import { SpeechInput, speechRecognitionAvailable, startSpeech } from './speech-input';
import { WAITING_JOKES } from './waiting-jokes';

/** A chip under the empty chat's input that fills it with a prompt. */
export interface CapabilityHint {
  label: string;
  prompt: string;
}

export const CAPABILITY_HINTS: readonly CapabilityHint[] = [
  { label: "Today's expenses", prompt: 'What did I spend money on today? Show each transaction with the amount and category.' },
  {
    label: 'My subscriptions',
    prompt: 'What are all my subscriptions and recurring charges? Show the monthly cost for each and the total annual cost.',
  },
  { label: 'Top spending', prompt: 'What are my top spending categories this month? Compare with last month and highlight any big changes.' },
  {
    label: 'Dining vs last month',
    prompt: 'How does my dining spending compare to last month? Show me the totals and any notable transactions.',
  },
  { label: 'Upcoming bills', prompt: 'What recurring bills do I have coming up? Show the expected amounts and dates.' },
];

/** A schedule offered for a question that reads like a recurring instruction. */
export interface ScheduleOffer {
  cron: string;
  label: string;
  instruction: string;
}

export interface AttachedFile {
  name: string;
  path: string;
}

export type VoiceState = 'idle' | 'listening' | 'error';

export const IDLE_HINT_MS = 120_000;
export const FIRST_JOKE_MS = 8_000;
export const NEXT_JOKE_MS = 20_000;
export const VOICE_ERROR_MS = 3_000;
const JOKE_STATES = new Set(['RUNNING', 'CLASSIFIED', 'READY']);
const JOBS_LINK = '/wexo-tasks/jobs';

const USER_NAME_KEY = 'wexo_user_name';
const USER_EMAIL_KEY = 'wexo_user_email';

/**
 * The chat: questions about the user's money go to the native chat engine,
 * recurring-sounding ones are offered as schedules first, and every other
 * request starts an agent task. The conversation itself lives in the
 * `ChatStateService` and outlives this screen.
 */
@Component({
  selector: 'app-wexo-chat',
  imports: [HugeiconsIconComponent, IconPipe, MarkdownPipe, NgTemplateOutlet, RouterLink],
  templateUrl: './chat.html',
  styleUrls: ['../transactions/transaction-screens.css', '../shared/finance-screen.css', './chat.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Chat implements OnInit, AfterViewInit, OnDestroy {
  private readonly chat = inject(ChatStateService);
  private readonly bridge = inject(BridgeService);
  private readonly desktop = inject(DesktopService);
  private readonly auth = inject(AuthService);
  private readonly route = inject(ActivatedRoute);
  private readonly router = inject(Router);

  protected readonly hints = CAPABILITY_HINTS;
  protected readonly voiceAvailable = speechRecognitionAvailable();

  private readonly inputRef = viewChild<ElementRef<HTMLTextAreaElement>>('inputBox');
  private readonly threadRef = viewChild<ElementRef<HTMLElement>>('thread');

  readonly messages = toSignal(this.chat.messages$, { initialValue: this.chat.messages });
  readonly activeTask = toSignal(this.chat.activeTask$, { initialValue: this.chat.activeTask });
  readonly connected = this.bridge.connected;

  readonly input = signal('');
  readonly files = signal<AttachedFile[]>([]);
  readonly voiceState = signal<VoiceState>('idle');
  readonly voiceError = signal('');
  readonly offer = signal<ScheduleOffer | null>(null);
  readonly skillId = signal('');
  readonly skillName = signal('');
  readonly profileName = signal('');
  readonly llmConfigured = signal(true);
  readonly joke = signal('');

  readonly empty = computed(() => this.messages().length === 0);
  readonly placeholder = computed(() =>
    this.files().length > 0
      ? 'Add instructions or press Enter to summarize...'
      : this.empty()
        ? 'Talk to your bank accounts'
        : 'Ask Wexo anything...',
  );
  readonly canSend = computed(() => this.connected() && (this.input().trim() !== '' || this.files().length > 0));
  readonly greetingText = computed(() => {
    const account = this.auth.account();
    return greeting(
      new Date(),
      firstNameOf({
        profileName: this.profileName(),
        storedName: readStored(USER_NAME_KEY),
        accountName: String(account?.['display_name'] ?? account?.['name'] ?? ''),
        storedEmail: readStored(USER_EMAIL_KEY),
        accountEmail: String(account?.['email'] ?? ''),
      }),
    );
  });

  private skipScheduleCheck = false;
  private idleHintTimer: ReturnType<typeof setTimeout> | undefined;
  private jokeTimer: ReturnType<typeof setTimeout> | undefined;
  private jokeIndex = -1;
  private jokesRunning = false;
  private voiceErrorTimer: ReturnType<typeof setTimeout> | undefined;
  private speech: SpeechInput | undefined;
  private readonly subscriptions = new Subscription();

  ngOnInit(): void {
    void this.loadProfileName();
    void this.checkProvider();
    this.chat.init();
    this.bridge.connect();

    this.subscriptions.add(this.chat.messages$.subscribe(() => this.scrollToBottom()));
    this.subscriptions.add(this.chat.activeTask$.subscribe((task) => this.followTask(task)));
    this.subscriptions.add(this.route.queryParamMap.subscribe((params) => this.applyQuery(params)));
  }

  ngAfterViewInit(): void {
    this.focusInput();
  }

  ngOnDestroy(): void {
    this.subscriptions.unsubscribe();
    clearTimeout(this.idleHintTimer);
    this.stopJokes();
    clearTimeout(this.voiceErrorTimer);
    this.speech?.abort();
  }

  // ---- entering ------------------------------------------------------------------

  private async loadProfileName(): Promise<void> {
    let name = '';
    try {
      name = profileName(await this.desktop.invoke('get_user_profile', {}));
    } catch {
      // The stored name stands in.
    }
    this.profileName.set(name || readStored(USER_NAME_KEY).trim());
  }

  private async checkProvider(): Promise<void> {
    try {
      this.llmConfigured.set(llmConfigured(await this.desktop.invoke('load_llm_config', {})));
    } catch {
      this.llmConfigured.set(false);
    }
  }

  private applyQuery(params: { get(name: string): string | null }): void {
    const skill = params.get('skill');
    const skillName = params.get('skillName');
    const prompt = params.get('prompt');
    const rerun = params.get('rerun');
    if (skill !== null) {
      this.skillId.set(skill);
      this.chat.currentSkillId = skill;
    }
    if (skillName !== null) {
      this.skillName.set(skillName);
      this.chat.currentSkillName = skillName;
    }
    if (prompt !== null) {
      this.input.set(prompt);
      setTimeout(() => this.focusInput());
    }
    clearTimeout(this.idleHintTimer);
    if (skill !== null && rerun === null) {
      this.idleHintTimer = setTimeout(() => {
        if (this.chat.currentSkillName && !this.chat.activeTask) {
          this.chat.pushSystem(
            `Try asking ${this.chat.currentSkillName} something! For example, type your request below.`,
          );
        }
      }, IDLE_HINT_MS);
    }
    if (rerun !== null) this.whenConnected(() => this.rerun(rerun));
  }

  private whenConnected(run: () => void): void {
    if (this.connected()) {
      run();
      return;
    }
    const waiting = this.bridge.connectionStatus$.subscribe((status) => {
      if (status !== 'connected') return;
      queueMicrotask(() => waiting.unsubscribe());
      run();
    });
    this.subscriptions.add(waiting);
  }

  // ---- sending -------------------------------------------------------------------

  /** Enter without Shift sends; Shift+Enter makes a new line. */
  onKeydown(event: KeyboardEvent): void {
    if (event.key !== 'Enter' || event.shiftKey || event.isComposing) return;
    event.preventDefault();
    void this.send();
  }

  onInput(event: Event): void {
    const area = event.target as HTMLTextAreaElement;
    this.input.set(area.value);
    this.resize(area);
  }

  useHint(hint: CapabilityHint): void {
    this.input.set(hint.prompt);
    setTimeout(() => this.focusInput());
  }

  async send(): Promise<void> {
    const text = this.input().trim();
    const files = this.files();
    if ((!text && files.length === 0) || !this.connected()) return;
    clearTimeout(this.idleHintTimer);
    const task = this.chat.activeTask;

    if (text && files.length === 0 && !task && !this.skipScheduleCheck) {
      const trigger = detectTriggerType(text);
      if (trigger.type === 'cron' && trigger.cron) {
        this.offer.set({ cron: trigger.cron, label: trigger.label, instruction: cleanInstruction(text) });
        this.chat.pushUser(text);
        this.clearInput();
        return;
      }
    }

    if (text && files.length === 0 && !task && isBankDataQuestion(text)) {
      this.chat.pushUser(text);
      this.clearInput();
      await this.askBankData(text);
      return;
    }

    this.startAgentTask(text, files);
    this.clearInput();
  }

  private async askBankData(query: string): Promise<void> {
    this.chat.addThinking();
    let answer: string;
    try {
      answer = (await this.desktop.invoke('teller_chat', { query })).answer;
    } catch (err) {
      this.chat.removeThinking();
      this.chat.pushSystem(`Failed to query bank data: ${errorText(err)}`);
      return;
    }
    if (answer !== INSIGHTS_MARKER) {
      this.chat.removeThinking();
      this.chat.pushSystem(answer ? answer : 'No data found.');
      return;
    }
    try {
      const insights = await this.desktop.invoke('teller_get_insights', {});
      this.chat.removeThinking();
      this.chat.pushSystem(insightsMessage(insights));
    } catch (err) {
      this.chat.removeThinking();
      this.chat.pushSystem(`Could not generate insights: ${errorText(err)}`);
    }
  }

  private startAgentTask(text: string, files: AttachedFile[]): void {
    const paths = files.map((f) => f.path).join('\n');
    const names = files.map((f) => f.name).join(', ');
    let instruction = text;
    let entry = text;
    if (files.length > 0) {
      instruction = text ? `${text}\n\nAttached files:\n${paths}` : `Please summarize these documents:\n${paths}`;
      entry = text ? `${text}\n\n📎 ${names}` : `📎 ${names}`;
    }
    const skill = this.skillId() || (files.length > 0 ? 'doc_summarizer' : '');
    this.chat.currentSkillId = skill;
    this.chat.pushUser(entry);

    const history = this.chat.messages
      .filter((m) => !m.isThinking)
      .slice(-8)
      .map((m) => ({ role: m.role === 'user' ? 'user' : 'assistant', content: m.content }));
    this.chat.addThinking();
    this.chat.setActiveTask({ task_id: '', state: 'RUNNING', skill_id: skill || undefined });
    this.chat.sendInstruction(instruction, skill || undefined, history);
  }

  private rerun(instruction: string): void {
    const shown = instruction.length > 80 ? `${instruction.slice(0, 80)}...` : instruction;
    this.chat.pushSystem(`Re-running previous task: "${shown}"`);
    this.chat.pushUser(instruction);
    this.chat.currentSkillId = this.skillId();
    this.chat.sendInstruction(instruction, this.skillId() || undefined);
  }

  private clearInput(): void {
    this.input.set('');
    this.files.set([]);
    const area = this.inputRef()?.nativeElement;
    if (area) {
      area.value = '';
      this.resize(area);
    }
  }

  // ---- the schedule offer ----------------------------------------------------------

  async scheduleIt(): Promise<void> {
    const offer = this.offer();
    if (!offer) return;
    this.offer.set(null);
    const name = shortTaskTitle(offer.instruction);
    const steps = splitParallelWithSynthesis(offer.instruction);
    if (steps && steps.length > 1) {
      try {
        const answer = (await this.bridge.createScheduleGroup({
          name,
          cron: offer.cron,
          instruction: offer.instruction,
          tasks: steps,
        })) as { task_count?: unknown } | null;
        this.chat.pushSystem(
          `Scheduled "${name}" — ${offer.label}. ${String(answer?.task_count ?? steps.length)} tasks per cycle (parallel gather → synthesis).`,
          JOBS_LINK,
          'View',
        );
      } catch (err) {
        this.chat.pushSystem(`Couldn't create schedule: ${errorText(err)}`, JOBS_LINK, 'Schedules');
      }
      return;
    }
    this.chat.createSchedule({ name, instruction: offer.instruction, cron: offer.cron, schedule_label: offer.label });
    this.chat.pushSystem(`Scheduled: "${name}" — ${offer.label}.`, JOBS_LINK, 'View');
  }

  runOnce(): void {
    const offer = this.offer();
    if (!offer) return;
    this.offer.set(null);
    this.input.set(offer.instruction);
    this.skipScheduleCheck = true;
    void this.send();
    this.skipScheduleCheck = false;
  }

  cancelOffer(): void {
    this.offer.set(null);
  }

  // ---- stop, new session, links ----------------------------------------------------

  stop(): void {
    const task = this.chat.activeTask;
    if (task?.task_id) this.bridge.sendTaskCancel(task.task_id);
    this.bridge.sendKillSwitch();
    this.chat.stopAndClear();
    this.chat.pushSystem('Stopped.');
  }

  newSession(): void {
    if (this.chat.activeTask) this.bridge.sendKillSwitch();
    this.bridge.sendClearConversation();
    this.chat.clear();
    this.skillId.set('');
    this.skillName.set('');
    this.files.set([]);
    this.input.set('');
    clearTimeout(this.idleHintTimer);
  }

  openLink(link: string): void {
    void this.router.navigateByUrl(link);
  }

  // ---- attachments -------------------------------------------------------------------

  async attach(): Promise<void> {
    let paths: string[];
    try {
      paths = await this.desktop.pickFiles({ title: 'Select documents to summarize', multiple: true });
    } catch {
      return;
    }
    const known = new Set(this.files().map((f) => f.path));
    const added = paths
      .filter((path) => path && !known.has(path) && (known.add(path), true))
      .map((path) => ({ path, name: path.split(/[/\\]/).pop() ?? path }));
    if (added.length > 0) this.files.update((files) => [...files, ...added]);
  }

  removeFile(path: string): void {
    this.files.update((files) => files.filter((f) => f.path !== path));
  }

  // ---- voice input -------------------------------------------------------------------

  toggleVoice(): void {
    if (this.voiceState() === 'listening') {
      this.speech?.stop();
      return;
    }
    this.voiceError.set('');
    this.voiceState.set('listening');
    this.speech = startSpeech({
      onText: (text) => this.input.set(text),
      onEnd: () => {
        this.speech = undefined;
        if (this.voiceState() === 'listening') this.voiceState.set('idle');
        if (this.input().trim()) void this.send();
      },
      onError: (code) => this.voiceFailed(code),
    });
  }

  private voiceFailed(code: string): void {
    if (code === 'no-speech' || code === 'aborted') {
      this.voiceState.set('idle');
      return;
    }
    this.voiceState.set('error');
    this.voiceError.set(code === 'not-allowed' ? 'Microphone access denied. Check browser permissions.' : `Voice error: ${code}`);
    clearTimeout(this.voiceErrorTimer);
    this.voiceErrorTimer = setTimeout(() => {
      this.voiceState.set('idle');
      this.voiceError.set('');
    }, VOICE_ERROR_MS);
  }

  // ---- the active task and the jokes -------------------------------------------------

  private followTask(task: ActiveTask | null): void {
    if (task?.skill_id) this.skillId.set(task.skill_id);
    if (task?.skill_name) this.skillName.set(task.skill_name);
    if (task && JOKE_STATES.has(task.state)) this.startJokes();
    else this.stopJokes();
  }

  private startJokes(): void {
    if (this.jokesRunning) return;
    this.jokesRunning = true;
    this.jokeTimer = setTimeout(() => {
      this.jokeIndex = Math.floor(Math.random() * WAITING_JOKES.length);
      this.joke.set(WAITING_JOKES[this.jokeIndex]);
      this.nextJokeLater();
    }, FIRST_JOKE_MS);
  }

  private nextJokeLater(): void {
    this.jokeTimer = setTimeout(() => {
      this.jokeIndex = (this.jokeIndex + 1) % WAITING_JOKES.length;
      this.joke.set(WAITING_JOKES[this.jokeIndex]);
      this.nextJokeLater();
    }, NEXT_JOKE_MS);
  }

  private stopJokes(): void {
    clearTimeout(this.jokeTimer);
    this.jokeTimer = undefined;
    this.jokesRunning = false;
    this.joke.set('');
  }

  // ---- view helpers -------------------------------------------------------------------

  /** True for the first entry of each run of agent entries, which shows the product icon. */
  protected startsAgentRun(index: number): boolean {
    const list = this.messages();
    return list[index]?.role === 'agent' && list[index - 1]?.role !== 'agent';
  }

  protected trackEntry(index: number, entry: ChatMessage): string {
    return `${entry.timestamp}-${index}-${entry.role}`;
  }

  private focusInput(): void {
    const area = this.inputRef()?.nativeElement;
    if (!area) return;
    area.focus();
    this.resize(area);
  }

  /** The input grows with its content up to 40 % of the window's height, then scrolls. */
  private resize(area: HTMLTextAreaElement): void {
    area.style.height = 'auto';
    area.style.height = `${Math.min(area.scrollHeight, window.innerHeight * 0.4)}px`;
  }

  private scrollToBottom(): void {
    setTimeout(() => {
      const thread = this.threadRef()?.nativeElement;
      if (thread) thread.scrollTop = thread.scrollHeight;
    });
  }
}

function readStored(key: string): string {
  try {
    return localStorage.getItem(key) ?? '';
  } catch {
    return '';
  }
}
