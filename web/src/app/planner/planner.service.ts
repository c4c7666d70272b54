import { Injectable, inject } from '@angular/core';

import { DesktopService } from '../core/native/desktop.service';
import { CommandArgs, CommandResult, ManualIncomeSource } from '../core/native/commands';

/** The planner's native commands: the LLM settings check, manual income, the plan and the purchase decision. */
@Injectable({ providedIn: 'root' })
export class PlannerService {
  private readonly desktop = inject(DesktopService);

  /** Whether any provider has a key; a failed read counts as none. */
  async llmConfigured(): Promise<boolean> {
    try {
      const config = await this.desktop.invoke('load_llm_config', {});
      return Object.values(config?.provider_keys ?? {}).some((key) => typeof key === 'string' && key !== '');
    } catch {
      return false;
    }
  }

  manualIncomeList(): Promise<CommandResult<'manual_income_list'>> {
    return this.desktop.invoke('manual_income_list', {});
  }

  manualIncomeUpsert(source: ManualIncomeSource): Promise<CommandResult<'manual_income_upsert'>> {
    return this.desktop.invoke('manual_income_upsert', { source_json: source });
  }

  manualIncomeDelete(sourceId: string): Promise<CommandResult<'manual_income_delete'>> {
    return this.desktop.invoke('manual_income_delete', { source_id: sourceId });
  }

  manualIncomeClearAll(): Promise<CommandResult<'manual_income_clear_all'>> {
    return this.desktop.invoke('manual_income_clear_all', {});
  }

  generatePlan(args: CommandArgs<'financial_plan_generate'>): Promise<CommandResult<'financial_plan_generate'>> {
    return this.desktop.invoke('financial_plan_generate', args);
  }

  decide(args: CommandArgs<'simulator_decide'>): Promise<CommandResult<'simulator_decide'>> {
    return this.desktop.invoke('simulator_decide', args);
  }
}
