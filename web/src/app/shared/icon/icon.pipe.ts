import { Pipe, PipeTransform } from '@angular/core';

import { IconDrawing, iconDrawing } from './icon-registry';

/**
 * Turns an icon name into the drawing that `hugeicons-icon` draws:
 * `<hugeicons-icon [icon]="'calendar' | icon" [size]="20" />`.
 * A name that the registry does not hold draws "plus".
 */
@Pipe({ name: 'icon' })
export class IconPipe implements PipeTransform {
  transform(name: string): IconDrawing {
    return iconDrawing(name);
  }
}
