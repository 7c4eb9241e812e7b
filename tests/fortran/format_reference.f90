! The Fortran runtime's side of the record-formatting comparison: it answers
! requests with the runtime's own formatted reading and writing.
!
! Usage: format_reference REQUESTS ANSWERS
!
! The request file is a series of sections, each a line "MODE COUNT REPEAT",
! a line holding a layout, and COUNT request lines; every request line gets
! one answer line.
!   W  the line holds the bits of a 32-bit real (as a signed integer); the
!      answer is that real written REPEAT times by the layout.
!   I  the line holds an integer; the answer is it written REPEAT times.
!   R  the line is a record; REPEAT reals are read from it by the layout and
!      the answer is their bits, blank-separated.
!   N  the line is a record; REPEAT integers are read from it likewise.
! A read that fails is answered with ERR.
program format_reference
  implicit none
  integer, parameter :: request_unit = 10
  integer, parameter :: answer_unit = 11
  integer, parameter :: max_repeat = 16
  character(len=1024) :: request_path, answer_path
  character(len=512) :: layout, line
  character(len=1) :: mode
  integer :: line_count, repeat, k, status

  call get_command_argument(1, request_path)
  call get_command_argument(2, answer_path)
  open (request_unit, file=trim(request_path), status='old', action='read')
  open (answer_unit, file=trim(answer_path), status='replace', action='write')
  do
    read (request_unit, *, iostat=status) mode, line_count, repeat
    if (status /= 0) exit
    if (repeat < 1 .or. repeat > max_repeat) stop 'repeat count out of range'
    read (request_unit, '(a)') layout
    do k = 1, line_count
      read (request_unit, '(a)') line
      select case (mode)
      case ('W')
        call write_real(trim(layout), line, repeat)
      case ('I')
        call write_integer(trim(layout), line, repeat)
      case ('R')
        call read_reals(trim(layout), line, repeat)
      case ('N')
        call read_integers(trim(layout), line, repeat)
      case default
        stop 'unknown request mode'
      end select
    end do
  end do
  close (answer_unit)
  close (request_unit)

contains

  subroutine write_real(layout, line, repeat)
    character(len=*), intent(in) :: layout, line
    integer, intent(in) :: repeat
    integer :: bits, i
    real :: value

    read (line, *) bits
    value = transfer(bits, value)
    write (answer_unit, layout) (value, i=1, repeat)
  end subroutine write_real

  subroutine write_integer(layout, line, repeat)
    character(len=*), intent(in) :: layout, line
    integer, intent(in) :: repeat
    integer :: value, i

    read (line, *) value
    write (answer_unit, layout) (value, i=1, repeat)
  end subroutine write_integer

  subroutine read_reals(layout, line, repeat)
    character(len=*), intent(in) :: layout, line
    integer, intent(in) :: repeat
    real :: values(max_repeat)
    integer :: bits(max_repeat), i, status

    read (line, layout, iostat=status) (values(i), i=1, repeat)
    if (status /= 0) then
      write (answer_unit, '(a)') 'ERR'
      return
    end if
    bits = transfer(values, bits)
    write (answer_unit, '(*(i0,:,1x))') (bits(i), i=1, repeat)
  end subroutine read_reals

  subroutine read_integers(layout, line, repeat)
    character(len=*), intent(in) :: layout, line
    integer, intent(in) :: repeat
    integer :: values(max_repeat), i, status

    read (line, layout, iostat=status) (values(i), i=1, repeat)
    if (status /= 0) then
      write (answer_unit, '(a)') 'ERR'
      return
    end if
    write (answer_unit, '(*(i0,:,1x))') (values(i), i=1, repeat)
  end subroutine read_integers

end program format_reference
