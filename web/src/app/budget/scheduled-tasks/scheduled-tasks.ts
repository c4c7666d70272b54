import { ChangeDetectionStrategy, Component, OnInit, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { Schedule, ScheduleRun } from '../../core/native/commands';
import { DesktopService } from '../../core/native/desktop.service';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Schedule as ParsedSchedule, parseScheduleFromText } from '../../shared/instruction-phrases';
import { Loader } from '../../shared/loader/loader';
import { MarkdownPipe } from '../../shared/markdown';
import { ToastService } from '../../shared/toast/toast.service';
import { failureText } from '../../transactions/failure-text';
import {
  SCHEDULE_TEMPLATES,
  ScheduleTemplate,
  deleteQuestion,
  durationText,
  editorProblem,
  nextRunText,
  runStatusText,
  searchSchedules,
  timeText,
} from './schedule-view';

export const SCHEDULES_LOADER_MESSAGES = [
  'Reading the calendar…',
  'Lining up your upcoming tasks…',
  'Checking which ones are overdue…',
  'Almost done…',
] as const;

/**
 * Saved instructions that the program answers on a cron timetable: created
 * from a template or a plain-language phrase, edited, paused, resumed and
 * deleted here, with the reports of their last runs. The list is read once
 * per visit; every change updates it from the program's answer.
 */
@Component({
  selector: 'app-budget-scheduled-tasks',
  imports: [HugeiconsIconComponent, IconPipe, Loader, MarkdownPipe],
  templateUrl: './scheduled-tasks.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', '../smart-screens.css', './scheduled-tasks.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetScheduledTasks implements OnInit {
  private readonly desktop = inject(DesktopService);
  private readonly toast = inject(ToastService);

  protected readonly templates = SCHEDULE_TEMPLATES;
  protected readonly loaderMessages = SCHEDULES_LOADER_MESSAGES;
  protected readonly nextRun = nextRunText;
  protected readonly runStatus = runStatusText;
  protected readonly duration = durationText;
  protected readonly time = timeText;

  readonly schedules = signal<Schedule[]>([]);
  readonly loading = signal(true);
  readonly expandedId = signal<string | null>(null);
  readonly selectedRun = signal<{ scheduleName: string; run: ScheduleRun } | null>(null);
  readonly editingScheduleId = signal<string | null>(null);
  readonly showCreate = signal(false);
  readonly creating = signal(false);
  readonly createError = signal('');
  readonly selectedTemplate = signal<ScheduleTemplate | null>(null);
  readonly parsedSchedule = signal<ParsedSchedule | null>(null);
  readonly createName = signal('');
  readonly createInstruction = signal('');
  readonly createWhen = signal('');
  readonly searchQuery = signal('');

  readonly shown = computed(() => searchSchedules(this.schedules(), this.searchQuery()));

  ngOnInit(): void {
    void this.load();
  }

  private async load(): Promise<void> {
    this.loading.set(true);
    try {
      const list = await this.desktop.invoke('schedule_list', {});
      this.schedules.set(Array.isArray(list) ? list : []);
    } catch (err) {
      console.warn('[ScheduledTasks] load failed', err);
      this.schedules.set([]);
    } finally {
      this.loading.set(false);
    }
  }

  openCreate(): void {
    this.editingScheduleId.set(null);
    this.resetEditor();
    this.showCreate.set(true);
  }

  closeEditor(): void {
    this.showCreate.set(false);
    this.editingScheduleId.set(null);
    this.resetEditor();
  }

  private resetEditor(): void {
    this.selectedTemplate.set(null);
    this.parsedSchedule.set(null);
    this.createError.set('');
    this.createName.set('');
    this.createInstruction.set('');
    this.createWhen.set('');
  }

  chooseTemplate(template: ScheduleTemplate): void {
    this.selectedTemplate.set(template);
    this.createName.set(template.name);
    this.createInstruction.set(template.instruction);
    this.createWhen.set(template.label);
    this.parsedSchedule.set({ cron: template.cron, label: template.label });
  }

  typeWhen(text: string): void {
    this.createWhen.set(text);
    this.parsedSchedule.set(text.trim().length > 2 ? parseScheduleFromText(text) : null);
  }

  edit(schedule: Schedule): void {
    this.resetEditor();
    this.editingScheduleId.set(schedule.id);
    this.createName.set(schedule.name);
    this.createInstruction.set(schedule.instruction);
    this.createWhen.set(schedule.schedule_label);
    this.parsedSchedule.set({ cron: schedule.cron, label: schedule.schedule_label });
    this.showCreate.set(true);
  }

  async submit(): Promise<void> {
    if (this.creating()) return;
    const name = this.createName().trim();
    const instruction = this.createInstruction().trim();
    const parsed = this.parsedSchedule();
    const problem = editorProblem(name, instruction, parsed);
    if (problem !== '' || !parsed) {
      this.createError.set(problem);
      return;
    }
    this.creating.set(true);
    this.createError.set('');
    try {
      const editing = this.editingScheduleId();
      if (editing) {
        const updated = await this.desktop.invoke('schedule_update', {
          id: editing,
          patch: { name, instruction, cron: parsed.cron, schedule_label: parsed.label },
        });
        this.replace(editing, updated);
      } else {
        const created = await this.desktop.invoke('schedule_create', { name, instruction, cron: parsed.cron, schedule_label: parsed.label });
        this.schedules.update((list) => [created, ...list]);
      }
      this.closeEditor();
    } catch (err) {
      this.createError.set(failureText(err));
    } finally {
      this.creating.set(false);
    }
  }

  private replace(id: string, updated: Schedule): void {
    this.schedules.update((list) => list.map((s) => (s.id === id ? { ...s, ...updated } : s)));
  }

  async toggleEnabled(schedule: Schedule, event: Event): Promise<void> {
    event.stopPropagation();
    try {
      this.replace(schedule.id, await this.desktop.invoke('schedule_update', { id: schedule.id, patch: { enabled: !schedule.enabled } }));
    } catch {
      // the row keeps its state
    }
  }

  async remove(schedule: Schedule, event: Event): Promise<void> {
    event.stopPropagation();
    if (!window.confirm(deleteQuestion(schedule))) return;
    const name = schedule.name || schedule.id;
    try {
      await this.desktop.invoke('schedule_delete', { id: schedule.id });
      this.schedules.update((list) => list.filter((s) => s.id !== schedule.id));
      this.toast.success(`Deleted "${name}"`);
    } catch (err) {
      console.error('[ScheduledTasks] delete failed', err);
      this.toast.error('Failed to delete schedule.');
    }
  }

  editFromRow(schedule: Schedule, event: Event): void {
    event.stopPropagation();
    this.edit(schedule);
  }

  toggleRow(id: string): void {
    this.expandedId.update((open) => (open === id ? null : id));
  }

  openRun(schedule: Schedule, run: ScheduleRun): void {
    this.selectedRun.set({ scheduleName: schedule.name, run });
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement | HTMLTextAreaElement).value;
  }
}
